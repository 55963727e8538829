/*
 * Validates UTF-8 against the well-formed byte ranges, reports the first error with the length of
 * its maximal invalid prefix, and builds lossy copies by repeating that search on the remaining
 * input. The counting, cutting and decoding helpers assume valid text. They look only at whether a
 * byte is a continuation byte (10xxxxxx) or at the lead byte's length bits, and check nothing
 * else.
 */
#include "ovrin/text/utf8.hpp"

namespace ovrin::text {
namespace {

// Length of the valid sequence at `i`, or 0 with `bad` set to the length of the
// maximal invalid prefix (0 when the input ends inside the sequence).
std::size_t sequence_length(std::string_view s, std::size_t i, std::optional<std::size_t> &bad) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    return 1;
  }
  // Only the first continuation byte gets a narrowed range: E0 needs A0..BF (no overlong forms),
  // ED needs 80..9F (no surrogates), F0 needs 90..BF (no overlong forms), and F4 needs 80..8F
  // (nothing above U+10FFFF). C0, C1 and F5 upward are never lead bytes.
  std::size_t need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) {
      lo = 0xA0;
    } else if (b0 == 0xED) {
      hi = 0x9F;
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) {
      lo = 0x90;
    } else if (b0 == 0xF4) {
      hi = 0x8F;
    }
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // Running out of input after valid continuation bytes is reported as truncation, with no error
    // length.
    if (i + k >= s.size()) {
      bad = std::nullopt;
      return 0;
    }
    const unsigned char b = byte(i + k);
    const unsigned char first_lo = k == 1 ? lo : 0x80;
    const unsigned char first_hi = k == 1 ? hi : 0xBF;
    if (b < first_lo || b > first_hi) {
      // The first k bytes form the maximal invalid prefix: E2 82 '(' gives 2, so the '(' is left
      // for the next scan.
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

} // namespace

std::optional<Utf8Error> find_utf8_error(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::optional<std::size_t> bad;
    const std::size_t n = sequence_length(s, i, bad);
    if (n == 0) {
      return Utf8Error{i, bad};
    }
    i += n;
  }
  return std::nullopt;
}

bool is_valid_utf8(std::string_view s) noexcept { return !find_utf8_error(s).has_value(); }

std::string to_utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const auto err = find_utf8_error(s);
    if (!err) {
      out.append(s);
      break;
    }
    out.append(s.substr(0, err->valid_up_to));
    out.append("\xEF\xBF\xBD");
    // A truncated tail has no error length, so the whole tail becomes one U+FFFD: "ab" E2 82
    // becomes "ab" and a single replacement.
    const std::size_t skip = err->error_len.value_or(s.size() - err->valid_up_to);
    s.remove_prefix(err->valid_up_to + skip);
  }
  return out;
}

std::size_t char_count(std::string_view s) noexcept {
  std::size_t n = 0;
  // Counts every byte that is not a continuation byte, so each character is counted once, by its
  // lead byte.
  for (const char c : s) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++n;
    }
  }
  return n;
}

std::size_t char_prefix_bytes(std::string_view s, std::size_t n) noexcept {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // Returns at the lead byte of character n+1. For h, C3 A9, l with n = 2, that is byte 3.
      if (seen == n) {
        return i;
      }
      ++seen;
    }
  }
  return s.size();
}

char32_t decode_at(std::string_view s, std::size_t &pos) noexcept {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  std::size_t len = 1;
  char32_t c = b0;
  if (b0 >= 0xF0) {
    len = 4;
    c = b0 & 0x07U;
  } else if (b0 >= 0xE0) {
    len = 3;
    c = b0 & 0x0FU;
  } else if (b0 >= 0xC0) {
    len = 2;
    c = b0 & 0x1FU;
  }
  // Each continuation byte adds six bits. F0 9F 98 80 starts at 0 and builds 0x1F, 0x7D8 and then
  // 0x1F600.
  for (std::size_t k = 1; k < len && pos + k < s.size(); ++k) {
    c = (c << 6) | (static_cast<unsigned char>(s[pos + k]) & 0x3FU);
  }
  pos += len;
  return c;
}

void append_utf8(std::string &out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

} // namespace ovrin::text
