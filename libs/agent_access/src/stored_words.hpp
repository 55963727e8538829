#pragma once

// Stored word lists read and written from their JSON text, without building a
// JSON value for every word: the common word (an object whose members are
// strings, integers and literals) is taken apart in place, any other element
// goes through the JSON reader alone.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace ovrin::agent_access::detail {

// How JSON text is laid out: the pretty form (two spaces per level, one member
// or element per line) or the compact form.
enum class JsonForm { pretty, compact };

// Appends a line break and the indentation of nesting `depth` (pretty form
// only).
void append_newline(std::string &out, JsonForm form, int depth);

// Appends `value` as dump() writes it in `form`, standing at nesting `depth`:
// every line after the first is indented by `depth` more levels. Throws the
// JSON writer's exception on text that is not UTF-8.
template <typename Json>
void append_value(std::string &out, const Json &value, JsonForm form, int depth);

// The word text of one stored word element (valid JSON), as word_text gives
// it for the parsed element: the trimmed "text" string of an object, else empty.
// `scratch` holds the text when it had to be unescaped or the element parsed.
[[nodiscard]] std::string_view element_word_text(std::string_view element, std::string &scratch);

// Appends one stored word element (valid JSON) exactly as the JSON writer
// writes its parsed value in `form` at nesting `depth`, object keys sorted.
void append_element(std::string &out, std::string_view element, JsonForm form, int depth);

// The transcript id that tags the object words of a page: its text (valid
// UTF-8) and that text written as a JSON string.
struct WordTag {
  explicit WordTag(std::string_view transcript_id);
  std::string_view id;
  std::string token;
};

// Appends one stored word element (valid JSON) as a page holds it: an object
// with its member "transcript_id" set to the tag's id, any earlier such
// members replaced, written as append_element writes the result; any other
// element as append_element writes it.
void append_tagged_element(std::string &out, std::string_view element, const WordTag &tag,
                           JsonForm form, int depth);

} // namespace ovrin::agent_access::detail
