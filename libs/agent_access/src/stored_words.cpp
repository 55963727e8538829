#include "stored_words.hpp"

#include "words.hpp"

#include "ovrin/agent_access/json_text.hpp"
#include "ovrin/text/whitespace.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace ovrin::agent_access::detail {

namespace {

// One member of a plain object: the key's text between its quotes and the
// value's token as stored.
struct Member {
  std::string_view key;
  std::string_view value;
};

// At most this many members are taken apart in place; larger objects are
// parsed.
constexpr std::size_t k_max_plain_members = 16;

struct PlainObject {
  std::array<Member, k_max_plain_members> members;
  std::size_t size = 0;
};

bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Splits a valid JSON element into its members when it is an object without
// any escape (so every string's text is its stored bytes) whose values are
// strings, numbers, true, false or null. False for anything else.
bool plain_object(std::string_view e, PlainObject &out) {
  if (e.empty() || e.front() != '{' || e.find('\\') != std::string_view::npos) {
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
    // The text is valid JSON, so a key starts here and, without escapes, ends
    // at the next quotation mark.
    const std::size_t key_end = e.find('"', p + 1);
    const auto key = e.substr(p + 1, key_end - p - 1);
    p = key_end + 1;
    skip_ws();
    ++p; // ':'
    skip_ws();
    std::size_t value_end = 0;
    if (e[p] == '"') {
      value_end = e.find('"', p + 1) + 1;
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
    out.members[out.size++] = Member{key, e.substr(p, value_end - p)};
    p = value_end;
    skip_ws();
    if (e[p] == '}') {
      return true;
    }
    ++p; // ','
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A token the writer gives back unchanged: a string, a literal, or an integer
// in its shortest form that is read as a 64-bit integer.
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
// tells whether it writes each of them unchanged: false for duplicate keys
// (the reader keeps the last) and for values it would write differently.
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
        return value.front() == '"' ? text::trim(value.substr(1, value.size() - 2))
                                    : std::string_view();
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
    if (object.size == 0) {
      out.append("{}");
      return;
    }
    out.push_back('{');
    for (std::size_t i = 0; i < object.size; ++i) {
      if (i > 0) {
        out.push_back(',');
      }
      append_newline(out, form, depth + 1);
      append_key(out, object.members[i].key, form);
      out.append(object.members[i].value);
    }
    append_newline(out, form, depth);
    out.push_back('}');
    return;
  }
  if (element.front() == '"' && element.find('\\') == std::string_view::npos) {
    out.append(element);
    return;
  }
  auto parsed = parse_json_text(element);
  append_value(out, parsed ? *parsed : nlohmann::json(), form, depth);
}

} // namespace ovrin::agent_access::detail
