/*
 * Trims Unicode White_Space from either end of UTF-8 text by decoding one character at a time,
 * forward from the start or backward from the end. It stops at the first character that is not
 * White_Space or that does not decode.
 */
#include "ovrin/text/whitespace.hpp"

#include "ovrin/text/utf8.hpp"

namespace ovrin::text {
namespace {

// Byte length of the White_Space character that starts at `pos`, or 0.
std::size_t white_space_at(std::string_view s, std::size_t pos) {
  // At most four bytes are checked, the length of the longest sequence; an error at offset 0 means
  // no character starts here.
  const auto err = find_utf8_error(s.substr(pos, 4));
  if (err && err->valid_up_to == 0) {
    return 0;
  }
  std::size_t next = pos;
  const char32_t c = decode_at(s, next);
  return is_white_space(c) ? next - pos : 0;
}

// Byte length of the White_Space character that ends at `end`, or 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
  std::size_t start = end;
  while (start > 0) {
    --start;
    // Walks back over at most three continuation bytes to reach a lead byte. The character decoded
    // there must end exactly at end, or nothing is trimmed.
    if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80 || end - start == 4) {
      break;
    }
  }
  const std::size_t len = white_space_at(s, start);
  return start + len == end ? len : 0;
}

} // namespace

bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_start(std::string_view s) noexcept {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t len = white_space_at(s, pos);
    if (len == 0) {
      break;
    }
    pos += len;
  }
  return s.substr(pos);
}

std::string_view trim_end(std::string_view s) noexcept {
  std::size_t end = s.size();
  while (end > 0) {
    const std::size_t len = white_space_before(s, end);
    if (len == 0) {
      break;
    }
    end -= len;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) noexcept { return trim_end(trim_start(s)); }

// Trimming from the start is enough: if anything is left, its first character is not White_Space.
bool is_blank(std::string_view s) noexcept { return trim_start(s).empty(); }

} // namespace ovrin::text
