/*
 * Reads and writes the two address forms a URL host may take. For IPv4, the text is split at dots,
 * each part is read as a decimal, octal or hexadecimal number, and the parts are folded into one
 * 32-bit value printed as dotted decimal; ends_in_number decides beforehand whether a domain must
 * go this way. For IPv6, the text is parsed into eight 16-bit pieces, handling "::" and an IPv4
 * tail, and printed back compressed.
 */
#include "ip_address.hpp"

#include "percent_encoding.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <fmt/format.h>
#include <vector>

namespace ovrin::url::detail {

namespace {

// One IPv4 number: decimal, octal after "0", hexadecimal after "0x". Values
// that do not fit 64 bits saturate; callers only compare against small bounds.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view s) {
  if (s.empty()) {
    return std::nullopt;
  }
  unsigned radix = 10;
  // A bare "0x" leaves nothing to read and yields 0; "08" is read as octal and fails on the 8.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char c : s) {
    const int digit = hex_value(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) {
      return std::nullopt;
    }
    // The bound is the one for radix 16, so every radix saturates before the multiplication could
    // wrap.
    value =
        value > (UINT64_MAX - 15) / 16 ? UINT64_MAX : value * radix + static_cast<unsigned>(digit);
  }
  return value;
}

// Always returns at least one part: "" gives one empty part, and "a..b" gives "a", "", "b".
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view s) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const auto at = [&](std::size_t i) { return i < s.size() ? s[i] : '\0'; };
  const auto eof = [&] { return p >= s.size(); };
  // A leading "::" reserves piece 0 as a zero and marks compression at piece 1; a lone leading ":"
  // fails.
  if (at(p) == ':') {
    if (at(p + 1) != ':') {
      return std::nullopt;
    }
    p += 2;
    compress = ++piece;
  }
  while (!eof()) {
    if (piece == 8) {
      return std::nullopt;
    }
    // A colon here is the second half of a "::", since the single colon after a piece is consumed
    // below; a second "::" fails.
    if (at(p) == ':') {
      if (compress) {
        return std::nullopt;
      }
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !eof() && hex_value(at(p)) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    // A dot after hex digits starts an IPv4 tail. The digits are reread as decimal, at most six
    // pieces may come before it, and its four numbers (0 to 255, no leading zeros) fill two
    // pieces.
    if (at(p) == '.' && !eof()) {
      if (length == 0 || piece > 6) {
        return std::nullopt;
      }
      p -= length;
      int numbers_seen = 0;
      while (!eof()) {
        std::optional<unsigned> v4;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (eof() || at(p) < '0' || at(p) > '9') {
          return std::nullopt;
        }
        while (!eof() && at(p) >= '0' && at(p) <= '9') {
          const auto digit = static_cast<unsigned>(at(p) - '0');
          if (!v4) {
            v4 = digit;
          } else if (*v4 == 0) {
            return std::nullopt;
          } else {
            v4 = *v4 * 10 + digit;
          }
          if (*v4 > 255) {
            return std::nullopt;
          }
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *v4);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) {
          ++piece;
        }
      }
      if (numbers_seen != 4) {
        return std::nullopt;
      }
      break;
    }
    if (!eof() && at(p) == ':') {
      ++p;
      if (eof()) {
        return std::nullopt;
      }
    } else if (!eof()) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  // Pieces written after "::" are swapped to the end of the array, and the zeros they leave fill
  // the gap. For "::1", piece 1 holds 1 and moves to piece 7, giving 0:0:0:0:0:0:0:1. Without
  // "::", all eight pieces must be given.
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8> &address) {
  // The first longest run of two or more zero pieces is compressed to "::".
  std::size_t best_start = 8;
  // Starting at 1 means only runs of two or more zeros qualify, and the strict ">" keeps the first
  // of equal runs.
  std::size_t best_len = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) {
      ++j;
    }
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) {
      continue;
    }
    ignore0 = false;
    // At index 0 the run's start writes "::"; elsewhere it writes ":" after the previous piece's
    // own ":". ignore0 then skips the run's zeros, so all zeros print "[::]" and 1 followed by
    // zeros prints "[1::]".
    if (i == best_start) {
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    out += fmt::format("{:x}", address[i]);
    if (i != 7) {
      out += ':';
    }
  }
  out += ']';
  return out;
}

} // namespace

// "1.2.3.4." and "a.0x1f" end in a number, but "a.b" does not. A lone "." leaves one empty label,
// which is no number.
bool ends_in_number(std::string_view s) {
  auto parts = split_dots(s);
  if (parts.back().empty()) {
    if (parts.size() == 1) {
      return false;
    }
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
    return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view s) {
  auto parts = split_dots(s);
  if (parts.back().empty() && parts.size() > 1) {
    parts.pop_back();
  }
  if (parts.size() > 4) {
    return std::nullopt;
  }
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    const auto n = parse_ipv4_number(part);
    if (!n) {
      return std::nullopt;
    }
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) {
      return std::nullopt;
    }
  }
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) {
    return std::nullopt;
  }
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  return fmt::format("{}.{}.{}.{}", (address >> 24) & 255, (address >> 16) & 255,
                     (address >> 8) & 255, address & 255);
}

std::optional<std::string> parse_ipv6_host(std::string_view input) {
  const auto address = parse_ipv6(input);
  if (!address) {
    return std::nullopt;
  }
  return serialize_ipv6(*address);
}

} // namespace ovrin::url::detail
