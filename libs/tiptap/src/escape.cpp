#include "escape.hpp"

#include "unsafe_patterns.hpp"

#include <array>
#include <cstdint>

namespace ovrin::tiptap::detail {
namespace {

constexpr std::size_t k_pattern_count = sizeof(k_table) / sizeof(k_table[0]);

// For each ASCII byte, the patterns of the table about it (they stand next
// to each other), as [first, last).
struct PatternRange {
  std::uint8_t first = 0;
  std::uint8_t last = 0;
};

constexpr std::array<PatternRange, 128> make_ranges() {
  std::array<PatternRange, 128> ranges{};
  for (std::size_t i = 0; i < k_pattern_count; ++i) {
    auto &range = ranges[static_cast<unsigned char>(k_table[i].character)];
    if (range.first == range.last) {
      range.first = static_cast<std::uint8_t>(i);
    }
    range.last = static_cast<std::uint8_t>(i + 1);
  }
  return ranges;
}

constexpr std::array<PatternRange, 128> k_ranges = make_ranges();

constexpr bool is_line_ending(char c) { return c == '\n' || c == '\r'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_white_space(char c) { return c == ' ' || c == '\t' || is_line_ending(c); }

bool in_scope(const UnsafePattern &pattern, ConstructSet scope) {
  return (pattern.in_construct == 0 || (pattern.in_construct & scope) != 0) &&
         (pattern.not_in_construct & scope) == 0;
}

// Whether what stands before position `p` of `s` satisfies the pattern.
bool before_matches(const UnsafePattern &pattern, std::string_view s, std::size_t p) {
  std::size_t q = p;
  switch (pattern.before) {
  case Before::none:
    break;
  case Before::line_ending:
    if (q == 0 || !is_line_ending(s[q - 1])) {
      return false;
    }
    --q;
    break;
  case Before::right_bracket:
    if (q == 0 || s[q - 1] != ']') {
      return false;
    }
    --q;
    break;
  case Before::digits: {
    std::size_t d = q;
    while (d > 0 && is_digit(s[d - 1])) {
      --d;
    }
    if (d == q) {
      return false;
    }
    q = d;
    break;
  }
  }
  if (pattern.at_break) {
    while (q > 0 && (s[q - 1] == ' ' || s[q - 1] == '\t')) {
      --q;
    }
    return q > 0 && is_line_ending(s[q - 1]);
  }
  return true;
}

// Whether what follows position `p` of `s` satisfies the pattern.
bool after_matches(const UnsafePattern &pattern, std::string_view s, std::size_t p) {
  const bool has = p + 1 < s.size();
  const char c = has ? s[p + 1] : '\0';
  switch (pattern.after) {
  case After::none:
    return true;
  case After::line_ending:
    return has && is_line_ending(c);
  case After::left_bracket:
    return has && c == '[';
  case After::line_ending_or_end:
    return !has || is_line_ending(c);
  case After::reference_start:
    return has && (c == '#' || is_alpha(c));
  case After::white_space_or_asterisk:
    return has && (is_white_space(c) || c == '*');
  case After::white_space:
    return has && is_white_space(c);
  case After::white_space_or_dash:
    return has && (is_white_space(c) || c == '-');
  case After::white_space_or_end:
    return !has || is_white_space(c);
  case After::tag_start:
    return has && (c == '!' || c == '/' || c == '?' || is_alpha(c));
  }
  return false;
}

// Which patterns match at one position: whether any does, and whether every
// matching one depends on what stands before (or after) the character.
struct Unsafe {
  bool matched = false;
  bool needs_before = true;
  bool needs_after = true;
};

Unsafe classify(std::string_view s, std::size_t p, ConstructSet scope) {
  Unsafe result;
  const auto c = static_cast<unsigned char>(s[p]);
  if (c >= 128) {
    return result;
  }
  const PatternRange range = k_ranges[c];
  for (std::size_t i = range.first; i < range.last; ++i) {
    const UnsafePattern &pattern = k_table[i];
    if (!in_scope(pattern, scope) || !before_matches(pattern, s, p) ||
        !after_matches(pattern, s, p)) {
      continue;
    }
    result.matched = true;
    result.needs_before &= pattern.before != Before::none || pattern.at_break;
    result.needs_after &= pattern.after != After::none;
  }
  return result;
}

bool unconditional(const Unsafe &unsafe) {
  return unsafe.matched && !unsafe.needs_before && !unsafe.needs_after;
}

// Whether the character at `p` (inside [.., end)) is escaped. A character
// unsafe only because of its neighbour is left alone when that neighbour is
// escaped anyway.
bool must_escape(std::string_view s, std::size_t p, std::size_t end, ConstructSet scope) {
  const Unsafe here = classify(s, p, scope);
  if (!here.matched) {
    return false;
  }
  if (here.needs_after && p + 1 < end && unconditional(classify(s, p + 1, scope))) {
    return false;
  }
  if (here.needs_before && p > 0 && unconditional(classify(s, p - 1, scope))) {
    return false;
  }
  return true;
}

// Appends `slice`, doubling each backslash that precedes ASCII punctuation;
// `next` is the character that follows the slice, if any.
void append_with_escaped_backslashes(std::string_view slice, std::optional<char> next,
                                     std::string &out) {
  std::size_t chunk = 0;
  for (std::size_t i = 0; i < slice.size(); ++i) {
    if (slice[i] != '\\') {
      continue;
    }
    const std::optional<char> following = i + 1 < slice.size() ? slice[i + 1] : next;
    if (following && is_ascii_punctuation(*following)) {
      out.append(slice.substr(chunk, i + 1 - chunk));
      out.push_back('\\');
      chunk = i + 1;
    }
  }
  out.append(slice.substr(chunk));
}

void append_character_reference(char c, std::string &out) {
  constexpr std::string_view k_hex = "0123456789ABCDEF";
  const auto code = static_cast<unsigned char>(c);
  out.append("&#x");
  if (code >= 16) {
    out.push_back(k_hex[code >> 4U]);
  }
  out.push_back(k_hex[code & 15U]);
  out.push_back(';');
}

constexpr std::array<bool, 256> make_unsafe_bytes() {
  std::array<bool, 256> bytes{};
  for (const UnsafePattern &pattern : k_table) {
    bytes[static_cast<unsigned char>(pattern.character)] = true;
  }
  return bytes;
}

constexpr std::array<bool, 256> k_unsafe_bytes = make_unsafe_bytes();

bool uses_backslash(char c, GraveAccent grave_accent) {
  return is_ascii_punctuation(c) && !(c == '`' && grave_accent == GraveAccent::encode);
}

// The position of the character a line-start pattern matches when a match
// begins at the line ending at `k`, or absent.
std::optional<std::size_t> break_match_at(const UnsafePattern &pattern, std::string_view s,
                                          std::size_t k) {
  if (!is_line_ending(s[k])) {
    return std::nullopt;
  }
  std::size_t j = k + 1;
  while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) {
    ++j;
  }
  if (pattern.before == Before::digits) {
    const std::size_t digits_start = j;
    while (j < s.size() && is_digit(s[j])) {
      ++j;
    }
    if (j == digits_start) {
      return std::nullopt;
    }
  }
  if (j >= s.size() || s[j] != pattern.character || !after_matches(pattern, s, j)) {
    return std::nullopt;
  }
  return j;
}

} // namespace

void append_safe(const ConstructScope &scope, std::string_view before, std::string_view input,
                 std::string_view after, std::string &out, std::string &scratch,
                 GraveAccent grave_accent) {
  scratch.assign(before);
  scratch.append(input);
  scratch.append(after);
  const std::string_view s = scratch;
  const ConstructSet constructs = scope.in_scope();
  const std::size_t end = before.size() + input.size();
  std::size_t start = before.size();
  for (std::size_t p = start; p < end; ++p) {
    const char c = s[p];
    if (!k_unsafe_bytes[static_cast<unsigned char>(c)] || !must_escape(s, p, end, constructs)) {
      continue;
    }
    append_with_escaped_backslashes(s.substr(start, p - start), '\\', out);
    if (uses_backslash(c, grave_accent)) {
      out.push_back('\\');
      start = p;
    } else {
      append_character_reference(c, out);
      start = p + 1;
    }
  }
  const std::optional<char> next = after.empty() ? std::nullopt : std::optional<char>(after[0]);
  append_with_escaped_backslashes(s.substr(start, end - start), next, out);
}

std::optional<char> first_safe_char(const ConstructScope &scope, std::string_view input) {
  if (input.empty()) {
    return std::nullopt;
  }
  const char c = input[0];
  if (k_unsafe_bytes[static_cast<unsigned char>(c)] &&
      must_escape(input, 0, input.size(), scope.in_scope())) {
    return uses_backslash(c, GraveAccent::escape) ? '\\' : '&';
  }
  return c;
}

void blank_block_starts_in_code(std::string &value) {
  if (value.find_first_of("\r\n") == std::string::npos) {
    return;
  }
  // One pass per line-start pattern, each over the result of the one before,
  // copying into `blanked` only once a line ending is replaced.
  std::string blanked;
  for (const UnsafePattern &pattern : k_table) {
    if (!pattern.at_break) {
      continue;
    }
    blanked.clear();
    std::size_t copied = 0;
    for (std::size_t k = 0; k < value.size(); ++k) {
      const std::optional<std::size_t> found = break_match_at(pattern, value, k);
      if (!found) {
        continue;
      }
      // A "\r\n" pair becomes one space, a lone line ending a space.
      const bool pair = value[k] == '\n' && k > copied && value[k - 1] == '\r';
      const std::size_t cut = pair ? k - 1 : k;
      blanked.append(value, copied, cut - copied);
      blanked.push_back(' ');
      copied = k + 1;
      // Searching goes on after the matched character; after a pair, one
      // character further, as the pair counted as two characters while the
      // text had already shrunk by one.
      k = *found + (pair ? 1 : 0);
    }
    if (copied > 0) {
      blanked.append(value, copied);
      value.swap(blanked);
    }
  }
}

} // namespace ovrin::tiptap::detail
