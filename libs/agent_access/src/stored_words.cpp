#include "stored_words.hpp"

#include "words.hpp"

#include "ovrin/agent_access/json_text.hpp"
#include "ovrin/agent_access/json_writer.hpp"
#include "ovrin/text/utf8.hpp"
#include "ovrin/text/whitespace.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace ovrin::agent_access::detail {

namespace {

// One member of a plain object: the key's text between its quotes and the
// value's token as stored; `escaped` when the value is a string holding an
// escape.
struct Member {
  std::string_view key;
  std::string_view value;
  bool escaped = false;
};

// At most this many members are taken apart in place; larger objects are
// parsed.
constexpr std::size_t k_max_plain_members = 16;

struct PlainObject {
  std::array<Member, k_max_plain_members> members;
  std::size_t size = 0;
};

bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The end of the string token of valid JSON that starts at `open` (its opening
// quotation mark), just past the closing one; `escaped` tells whether it holds
// a reverse solidus.
std::size_t string_end(std::string_view e, std::size_t open, bool &escaped) {
  std::size_t p = open + 1;
  escaped = false;
  while (true) {
    const std::size_t stop = e.find_first_of("\"\\", p);
    if (e[stop] == '"') {
      return stop + 1;
    }
    escaped = true;
    p = stop + 2; // the escape's first character is never a closing quote
  }
}

// Splits a valid JSON element into its members when it is an object whose
// keys hold no escape and whose values are strings, numbers, true, false or
// null. False for anything else.
bool plain_object(std::string_view e, PlainObject &out) {
  if (e.empty() || e.front() != '{') {
    return false;
  }
  std::size_t p = 1;
  const auto skip_ws = [&] {
    while (p < e.size() && is_ws(e[p])) {
      ++p;
    }
  };
  skip_ws();
  if (e[p] == '}') {
    return true;
  }
  while (true) {
    skip_ws();
    // The text is valid JSON, so a key starts here.
    bool escaped = false;
    const std::size_t key_end = string_end(e, p, escaped);
    if (escaped) {
      return false;
    }
    const auto key = e.substr(p + 1, key_end - p - 2);
    p = key_end;
    skip_ws();
    ++p; // ':'
    skip_ws();
    std::size_t value_end = 0;
    escaped = false;
    if (e[p] == '"') {
      value_end = string_end(e, p, escaped);
    } else if (e[p] == '{' || e[p] == '[') {
      return false;
    } else {
      value_end = p;
      while (value_end < e.size() && e[value_end] != ',' && e[value_end] != '}' &&
             !is_ws(e[value_end])) {
        ++value_end;
      }
    }
    if (out.size == k_max_plain_members) {
      return false;
    }
    out.members[out.size++] = Member{key, e.substr(p, value_end - p), escaped};
    p = value_end;
    skip_ws();
    if (e[p] == '}') {
      return true;
    }
    ++p; // ','
  }
}

unsigned hex_digit(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<unsigned>(c - '0');
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<unsigned>(c - 'a' + 10);
  }
  return static_cast<unsigned>(c - 'A' + 10);
}

unsigned code_unit(std::string_view s, std::size_t at) {
  unsigned unit = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    unit = unit * 16 + hex_digit(s[at + i]);
  }
  return unit;
}

// The text of a valid JSON string token (quotes included) with its escapes
// resolved, appended to `out`. The scanner has checked every escape, and
// that surrogates come in pairs.
void append_unescaped(std::string &out, std::string_view token) {
  const auto body = token.substr(1, token.size() - 2);
  std::size_t p = 0;
  while (p < body.size()) {
    const std::size_t stop = body.find('\\', p);
    out.append(body.substr(p, stop == std::string_view::npos ? std::string_view::npos : stop - p));
    if (stop == std::string_view::npos) {
      return;
    }
    const char kind = body[stop + 1];
    p = stop + 2;
    switch (kind) {
    case 'b':
      out.push_back('\b');
      break;
    case 'f':
      out.push_back('\f');
      break;
    case 'n':
      out.push_back('\n');
      break;
    case 'r':
      out.push_back('\r');
      break;
    case 't':
      out.push_back('\t');
      break;
    case 'u': {
      char32_t c = code_unit(body, p);
      p += 4;
      if (c >= 0xD800 && c <= 0xDBFF) {
        const char32_t low = code_unit(body, p + 2);
        p += 6;
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      }
      text::append_utf8(out, c);
      break;
    }
    default: // '"', '\\' and '/'
      out.push_back(kind);
    }
  }
}

// Appends a member's value as the writer writes it.
void append_token(std::string &out, const Member &member) {
  if (!member.escaped) {
    out.append(member.value);
    return;
  }
  std::string text;
  append_unescaped(text, member.value);
  // The stored text was checked as UTF-8 when the word list was read.
  (void)append_json_string(out, text);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A token the writer writes from its stored text: a string (its escapes
// rewritten as the writer writes them), a literal, or an integer in its
// shortest form that is read as a 64-bit integer.
bool verbatim_token(std::string_view t) {
  if (t.front() == '"' || t == "true" || t == "false" || t == "null") {
    return true;
  }
  std::size_t i = t.front() == '-' ? 1 : 0;
  const std::size_t digits = t.size() - i;
  if (digits == 0 || digits > 18) {
    return false;
  }
  if (t[i] == '0') {
    return digits == 1 && i == 0; // "0" itself; "-0" is written "0"
  }
  for (; i < t.size(); ++i) {
    if (!is_digit(t[i])) {
      return false;
    }
  }
  return true;
}

// Puts the members in the order the writer gives them (ascending keys) and
// tells whether each can be written from its stored text: false for duplicate
// keys (the reader keeps the last) and for numbers it would write differently.
bool writes_verbatim(PlainObject &object) {
  const auto begin = object.members.begin();
  const auto end = begin + static_cast<std::ptrdiff_t>(object.size);
  std::sort(begin, end, [](const Member &a, const Member &b) { return a.key < b.key; });
  for (std::size_t i = 0; i < object.size; ++i) {
    if (i > 0 && object.members[i - 1].key == object.members[i].key) {
      return false;
    }
    if (!verbatim_token(object.members[i].value)) {
      return false;
    }
  }
  return true;
}

void append_key(std::string &out, std::string_view key, JsonForm form) {
  out.push_back('"');
  out.append(key);
  out.append(form == JsonForm::pretty ? "\": " : "\":");
}

// Writes the members of an object that writes_verbatim accepted, in their
// order, with `extra` (if any) placed where its key sorts among them; `extra`
// shares no key with them.
void append_members(std::string &out, const PlainObject &object, const Member *extra, JsonForm form,
                    int depth) {
  if (object.size == 0 && extra == nullptr) {
    out.append("{}");
    return;
  }
  out.push_back('{');
  bool first = true;
  const auto put = [&](const Member &member) {
    if (!first) {
      out.push_back(',');
    }
    first = false;
    append_newline(out, form, depth + 1);
    append_key(out, member.key, form);
    append_token(out, member);
  };
  for (std::size_t i = 0; i < object.size; ++i) {
    if (extra != nullptr && extra->key < object.members[i].key) {
      put(*extra);
      extra = nullptr;
    }
    put(object.members[i]);
  }
  if (extra != nullptr) {
    put(*extra);
  }
  append_newline(out, form, depth);
  out.push_back('}');
}

constexpr std::string_view k_tag_key = "transcript_id";

} // namespace

void append_newline(std::string &out, JsonForm form, int depth) {
  if (form == JsonForm::pretty) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(2 * depth), ' ');
  }
}

template <typename Json>
void append_value(std::string &out, const Json &value, JsonForm form, int depth) {
  if (form == JsonForm::compact) {
    out += value.dump();
    return;
  }
  const std::string text = value.dump(2);
  if (depth == 0) {
    out += text;
    return;
  }
  // Line breaks inside strings are escaped, so every raw line feed belongs to
  // the layout.
  for (const char c : text) {
    out.push_back(c);
    if (c == '\n') {
      out.append(static_cast<std::size_t>(2 * depth), ' ');
    }
  }
}

template void append_value<nlohmann::json>(std::string &, const nlohmann::json &, JsonForm, int);
template void append_value<nlohmann::ordered_json>(std::string &, const nlohmann::ordered_json &,
                                                   JsonForm, int);

std::string_view element_word_text(std::string_view element, std::string &scratch) {
  PlainObject object;
  if (plain_object(element, object)) {
    // The last of duplicate keys wins, as in the parsed value.
    for (std::size_t i = object.size; i-- > 0;) {
      const auto &member = object.members[i];
      if (member.key == "text") {
        const auto value = member.value;
        if (value.front() != '"') {
          return {};
        }
        if (!member.escaped) {
          return text::trim(value.substr(1, value.size() - 2));
        }
        scratch.clear();
        append_unescaped(scratch, value);
        return text::trim(scratch);
      }
    }
    return {};
  }
  if (element.empty() || element.front() != '{') {
    return {};
  }
  auto parsed = parse_json_text(element);
  if (!parsed) {
    return {};
  }
  scratch = std::string(word_text(*parsed));
  return scratch;
}

void append_element(std::string &out, std::string_view element, JsonForm form, int depth) {
  PlainObject object;
  if (plain_object(element, object) && writes_verbatim(object)) {
    append_members(out, object, nullptr, form, depth);
    return;
  }
  if (element.front() == '"') {
    append_token(out, Member{{}, element, element.find('\\') != std::string_view::npos});
    return;
  }
  auto parsed = parse_json_text(element);
  append_value(out, parsed ? *parsed : nlohmann::json(), form, depth);
}

WordTag::WordTag(std::string_view transcript_id) : id(transcript_id) {
  // Ids come from the row readers, which refuse text that is not UTF-8.
  (void)append_json_string(token, transcript_id);
}

void append_tagged_element(std::string &out, std::string_view element, const WordTag &tag,
                           JsonForm form, int depth) {
  if (element.front() != '{') {
    append_element(out, element, form, depth);
    return;
  }
  PlainObject object;
  if (plain_object(element, object)) {
    // The members the tag replaces go first, so that their duplicates do not
    // send the object to the reader.
    const auto begin = object.members.begin();
    const auto kept = std::remove_if(begin, begin + static_cast<std::ptrdiff_t>(object.size),
                                     [](const Member &m) { return m.key == k_tag_key; });
    object.size = static_cast<std::size_t>(kept - begin);
    if (writes_verbatim(object)) {
      const Member member{k_tag_key, tag.token, false};
      append_members(out, object, &member, form, depth);
      return;
    }
  }
  auto parsed = parse_json_text(element);
  nlohmann::json value = parsed ? std::move(*parsed) : nlohmann::json();
  if (value.is_object()) {
    value[std::string(k_tag_key)] = std::string(tag.id);
  }
  append_value(out, value, form, depth);
}

} // namespace ovrin::agent_access::detail
