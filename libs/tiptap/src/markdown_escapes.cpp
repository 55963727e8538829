/*
 * Removes backslash escapes from serialized Markdown outside the verbatim code ranges, which are
 * copied unchanged; the ranges are expected in text order.
 */
#include "ovrin/tiptap/markdown_escapes.hpp"

#include <algorithm>

namespace ovrin::tiptap {
namespace {

constexpr bool is_unescaped(char c) {
  constexpr std::string_view k_characters = "!#()*+-.<>[\\]_{|}`";
  return k_characters.find(c) != std::string_view::npos;
}

void append_unescaped(std::string_view segment, std::string &out) {
  std::size_t chunk = 0;
  // Jumping past the escaped character stops it from being examined again, so a doubled backslash
  // yields one: the bytes \\* become \*.
  for (std::size_t i = 0; i + 1 < segment.size(); ++i) {
    if (segment[i] == '\\' && is_unescaped(segment[i + 1])) {
      out.append(segment.substr(chunk, i - chunk));
      chunk = i + 1;
      ++i;
    }
  }
  out.append(segment.substr(chunk));
}

} // namespace

std::string strip_markdown_escapes(std::string_view text, std::span<const TextRange> verbatim) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (const TextRange &range : verbatim) {
    // Clamping keeps a range that overlaps the previous one, or runs past the text, from going
    // backwards or out of bounds.
    const std::size_t begin = std::clamp(range.begin, pos, text.size());
    const std::size_t end = std::clamp(range.end, begin, text.size());
    append_unescaped(text.substr(pos, begin - pos), out);
    out.append(text.substr(begin, end - begin));
    pos = end;
  }
  append_unescaped(text.substr(pos), out);
  return out;
}

} // namespace ovrin::tiptap
