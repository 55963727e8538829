#pragma once

#include "construct_scope.hpp"

#include <optional>
#include <string>
#include <string_view>

// Escaping of text so that Markdown reads it back literally where it stands.
namespace ovrin::tiptap::detail {

// Whether a grave accent is written as a character reference instead of
// being escaped with a backslash (in fenced code info strings, where
// backslashes would be taken literally by some readers).
enum class GraveAccent : bool { escape, encode };

// Appends `input` to `out`, escaped for the constructs in `scope`; `before`
// and `after` are the text that stands directly around it and decide, for
// example, whether a "#" starts a line. An unsafe ASCII punctuation character
// gets a backslash before it, any other unsafe character (a space or tab
// next to a line ending) becomes "&#x", its upper-case hexadecimal code and
// ";". A backslash before ASCII punctuation is itself escaped. `scratch` is
// working memory.
void append_safe(const ConstructScope &scope, std::string_view before, std::string_view input,
                 std::string_view after, std::string &out, std::string &scratch,
                 GraveAccent grave_accent = GraveAccent::escape);

// The first byte `append_safe` would write for `input` with nothing around
// it; absent for the empty text.
[[nodiscard]] std::optional<char> first_safe_char(const ConstructScope &scope,
                                                  std::string_view input);

// Inside a code span, a line ending followed by what would start a block
// (a "#", a list marker, a ">", ...) is replaced by a space, which is how
// Markdown reads a line ending inside a code span anyway.
void blank_block_starts_in_code(std::string &value);

[[nodiscard]] constexpr bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

} // namespace ovrin::tiptap::detail
