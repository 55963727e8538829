/*
 * Checks UTF-8 by classifying each lead byte and requiring its count of continuation bytes.
 */
#include "utf8_check.hpp"

namespace ovrin::db_change::detail {

bool is_utf8(std::string_view s) noexcept {
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // cont is false past the end, so a sequence cut short fails instead of reading out of range.
  const auto cont = [&](std::size_t k) { return k < s.size() && (byte(k) & 0xC0U) == 0x80U; };
  while (i < s.size()) {
    const unsigned b = byte(i);
    if (b < 0x80U) {
      ++i;
    } else if (b >= 0xC2U && b <= 0xDFU && cont(i + 1)) {
      i += 2;
    } else if (b >= 0xE0U && b <= 0xEFU && cont(i + 1) && cont(i + 2)) {
      const unsigned b1 = byte(i + 1);
      // After E0 the next byte must be at least A0 to refuse overlong forms; after ED at most 9F
      // to refuse surrogates.
      if ((b == 0xE0U && b1 < 0xA0U) || (b == 0xEDU && b1 > 0x9FU)) {
        return false;
      }
      i += 3;
    } else if (b >= 0xF0U && b <= 0xF4U && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      const unsigned b1 = byte(i + 1);
      if ((b == 0xF0U && b1 < 0x90U) || (b == 0xF4U && b1 > 0x8FU)) {
        return false;
      }
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

} // namespace ovrin::db_change::detail
