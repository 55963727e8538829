#pragma once

#include "construct_scope.hpp"

#include <cstdint>

// Where a character would be read as Markdown syntax: each pattern names a
// character, what must stand before and after it, and the constructs it
// applies in (or not in). The table follows the CommonMark reading of
// phrasing, headings, fenced code info strings, link destinations and titles.
namespace ovrin::tiptap::detail {

// What must directly precede the character.
enum class Before : std::uint8_t {
  none,
  line_ending,   // "\r" or "\n"
  right_bracket, // "]"
  digits,        // one or more ASCII digits
};

// What must directly follow the character ("or end" means the end of the
// text the character is checked in).
enum class After : std::uint8_t {
  none,
  line_ending,             // "\r" or "\n"
  left_bracket,            // "["
  line_ending_or_end,      // "\r", "\n" or the end
  reference_start,         // "#" or an ASCII letter
  white_space_or_asterisk, // " ", "\t", "\r", "\n" or "*"
  white_space,             // " ", "\t", "\r" or "\n"
  white_space_or_dash,     // " ", "\t", "\r", "\n" or "-"
  white_space_or_end,      // " ", "\t", "\r", "\n" or the end
  tag_start,               // "!", "/", "?" or an ASCII letter
};

struct UnsafePattern {
  char character;
  // The character must start a line: a line ending and spaces or tabs
  // before it (and `before`, when set, between those and the character).
  bool at_break;
  Before before;
  After after;
  // Applies only inside one of these constructs (0: everywhere).
  ConstructSet in_construct;
  // Never applies inside any of these.
  ConstructSet not_in_construct;
};

namespace patterns {

constexpr ConstructSet bits(Construct a) { return construct_bit(a); }
template <typename... More> constexpr ConstructSet bits(Construct a, More... more) {
  return construct_bit(a) | bits(more...);
}

using enum Construct;

inline constexpr ConstructSet k_phrasing = bits(phrasing);
inline constexpr ConstructSet k_code_lang = bits(code_fenced_lang_grave_accent);
inline constexpr ConstructSet k_code_meta = bits(code_fenced_meta_grave_accent);
inline constexpr ConstructSet k_line_ending_unsafe = bits(
    code_fenced_lang_grave_accent, code_fenced_meta_grave_accent, destination_literal, heading_atx);
// Spans whose content is taken literally up to their end.
inline constexpr ConstructSet k_full_phrasing_spans =
    bits(autolink, destination_literal, destination_raw, title_quote);

inline constexpr UnsafePattern k_table[] = {
    {'\t', false, Before::none, After::line_ending, k_phrasing, 0},
    {'\t', false, Before::line_ending, After::none, k_phrasing, 0},
    {'\t', false, Before::none, After::none, k_code_lang, 0},
    {'\r', false, Before::none, After::none, k_line_ending_unsafe, 0},
    {'\n', false, Before::none, After::none, k_line_ending_unsafe, 0},
    {' ', false, Before::none, After::line_ending, k_phrasing, 0},
    {' ', false, Before::line_ending, After::none, k_phrasing, 0},
    {' ', false, Before::none, After::none, k_code_lang, 0},
    // An exclamation mark before a bracket would start an image.
    {'!', false, Before::none, After::left_bracket, k_phrasing, k_full_phrasing_spans},
    {'"', false, Before::none, After::none, bits(title_quote), 0},
    // A number sign starting a line would start a heading; one ending a
    // heading would be taken as its closing sequence.
    {'#', true, Before::none, After::none, 0, 0},
    {'#', false, Before::none, After::line_ending_or_end, bits(heading_atx), 0},
    // An ampersand could start a character reference.
    {'&', false, Before::none, After::reference_start, k_phrasing, 0},
    {'(', false, Before::none, After::none, bits(destination_raw), 0},
    // After a right bracket, a left parenthesis would make a link.
    {'(', false, Before::right_bracket, After::none, k_phrasing, k_full_phrasing_spans},
    {')', true, Before::digits, After::none, 0, 0},
    {')', false, Before::none, After::none, bits(destination_raw), 0},
    {'*', true, Before::none, After::white_space_or_asterisk, 0, 0},
    {'*', false, Before::none, After::none, k_phrasing, k_full_phrasing_spans},
    {'+', true, Before::none, After::white_space, 0, 0},
    {'-', true, Before::none, After::white_space_or_dash, 0, 0},
    {'.', true, Before::digits, After::white_space_or_end, 0, 0},
    {'<', true, Before::none, After::tag_start, 0, 0},
    {'<', false, Before::none, After::tag_start, k_phrasing, k_full_phrasing_spans},
    {'<', false, Before::none, After::none, bits(destination_literal), 0},
    {'=', true, Before::none, After::none, 0, 0},
    {'>', true, Before::none, After::none, 0, 0},
    {'>', false, Before::none, After::none, bits(destination_literal), 0},
    {'[', true, Before::none, After::none, 0, 0},
    {'[', false, Before::none, After::none, k_phrasing, k_full_phrasing_spans},
    {'[', false, Before::none, After::none, bits(label), 0},
    // A backslash before a line ending would make a hard break.
    {'\\', false, Before::none, After::line_ending, k_phrasing, 0},
    {']', false, Before::none, After::none, bits(label), 0},
    {'_', true, Before::none, After::none, 0, 0},
    {'_', false, Before::none, After::none, k_phrasing, k_full_phrasing_spans},
    {'`', true, Before::none, After::none, 0, 0},
    {'`', false, Before::none, After::none, k_code_lang | k_code_meta, 0},
    {'`', false, Before::none, After::none, k_phrasing, k_full_phrasing_spans},
    {'~', true, Before::none, After::none, 0, 0},
};

} // namespace patterns

using patterns::k_table;

} // namespace ovrin::tiptap::detail
