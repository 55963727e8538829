/*
 * Percent-encodes single bytes against the nested encode sets of the URL Standard and decodes
 * "%XY" escapes, with the hex digit reader the IPv4 and IPv6 parsers also use.
 */
#include "percent_encoding.hpp"

#include <cstddef>

namespace ovrin::url::detail {

namespace {

constexpr char k_hex_upper[] = "0123456789ABCDEF";

// Sets are ranked by their order in EncodeSet, and a larger set holds the smaller ones' bytes,
// except that "`" is outside both query sets and "'" is only in the special-query one. Bytes
// outside 0x20 to 0x7E are in every set.
bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) {
    return true;
  }
  const auto level = static_cast<int>(set);
  const auto at_least = [&](EncodeSet s) { return level >= static_cast<int>(s); };
  switch (c) {
  case ' ':
  case '"':
  case '<':
  case '>':
    return at_least(EncodeSet::fragment);
  case '`':
    // The fragment and path sets hold the backtick; the query sets do not.
    return set == EncodeSet::fragment || at_least(EncodeSet::path);
  case '#':
    return at_least(EncodeSet::query);
  case '\'':
    return set == EncodeSet::special_query;
  case '?':
  case '{':
  case '}':
    return at_least(EncodeSet::path);
  case '/':
  case ':':
  case ';':
  case '=':
  case '@':
  case '[':
  case '\\':
  case ']':
  case '^':
  case '|':
    return set == EncodeSet::userinfo;
  default:
    return false;
  }
}

} // namespace

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

void append_encoded(std::string &out, unsigned char c, EncodeSet set) {
  if (in_set(c, set)) {
    out += '%';
    // Uppercase hex: byte 0xC3 becomes "%C3".
    out += k_hex_upper[c >> 4];
    out += k_hex_upper[c & 15];
  } else {
    out += static_cast<char>(c);
  }
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // The check i + 2 < size keeps both digits in range, so "%4" at the end and "%zz" are copied
    // unchanged.
    if (input[i] == '%' && i + 2 < input.size() && hex_value(input[i + 1]) >= 0 &&
        hex_value(input[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

} // namespace ovrin::url::detail
