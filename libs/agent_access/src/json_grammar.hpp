#pragma once

// The JSON grammar as the reader applies it in strict mode, checked over a
// text without building values: the base of the word-list scanner.

#include "ovrin/agent_access/json_text.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace ovrin::agent_access::detail {

// The bytes that stand for themselves inside a JSON string: printable ASCII
// except '"' and '\\'.
inline constexpr std::array<bool, 256> k_plain_string_byte = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) {
    plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  }
  return plain;
}();

// A validating scanner that accepts exactly what the JSON reader accepts in
// strict mode: the grammar of RFC 8259, strings of well-formed UTF-8 without
// raw control characters and with valid escapes (surrogates in pairs only),
// and numbers whose value is finite as a double. Each check starts at m_p and
// leaves m_p past what it accepted. One thread at a time.
class JsonGrammar {
public:
  explicit JsonGrammar(std::string_view text)
      : m_p(text.data()), m_end(text.data() + text.size()) {}

protected:
  bool at_end() {
    skip_ws();
    return m_p == m_end;
  }

  void skip_ws() {
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) {
      ++m_p;
    }
  }

  // One value whose arrays and objects would stand at nesting level `depth`.
  bool value(std::size_t depth) {
    if (m_p == m_end) {
      return false;
    }
    switch (*m_p) {
    case '"':
      return string();
    case '{':
      return object(depth);
    case '[':
      return array(depth);
    case 't':
      return literal("true");
    case 'f':
      return literal("false");
    case 'n':
      return literal("null");
    default:
      return number();
    }
  }

  bool object(std::size_t depth) {
    if (depth > k_max_json_depth) {
      return false;
    }
    ++m_p;
    skip_ws();
    if (m_p != m_end && *m_p == '}') {
      ++m_p;
      return true;
    }
    while (true) {
      skip_ws();
      if (m_p == m_end || *m_p != '"' || !string()) {
        return false;
      }
      skip_ws();
      if (m_p == m_end || *m_p != ':') {
        return false;
      }
      ++m_p;
      skip_ws();
      if (!value(depth + 1)) {
        return false;
      }
      skip_ws();
      if (m_p == m_end) {
        return false;
      }
      if (*m_p == ',') {
        ++m_p;
        continue;
      }
      if (*m_p != '}') {
        return false;
      }
      ++m_p;
      return true;
    }
  }

  bool array(std::size_t depth) {
    if (depth > k_max_json_depth) {
      return false;
    }
    ++m_p;
    skip_ws();
    if (m_p != m_end && *m_p == ']') {
      ++m_p;
      return true;
    }
    while (true) {
      skip_ws();
      if (!value(depth + 1)) {
        return false;
      }
      skip_ws();
      if (m_p == m_end) {
        return false;
      }
      if (*m_p == ',') {
        ++m_p;
        continue;
      }
      if (*m_p != ']') {
        return false;
      }
      ++m_p;
      return true;
    }
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(m_end - m_p) < word.size() ||
        std::memcmp(m_p, word.data(), word.size()) != 0) {
      return false;
    }
    m_p += word.size();
    return true;
  }

  static int hex(char c) {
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

  // The four hex digits after "\u", or -1.
  int code_unit() {
    if (m_end - m_p < 4) {
      return -1;
    }
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex(m_p[i]);
      if (digit < 0) {
        return -1;
      }
      unit = unit * 16 + digit;
    }
    m_p += 4;
    return unit;
  }

  bool escape() {
    if (m_p == m_end) {
      return false;
    }
    switch (*m_p++) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return true;
    case 'u':
      break;
    default:
      return false;
    }
    const int unit = code_unit();
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) {
      return false;
    }
    if (unit < 0xD800 || unit > 0xDBFF) {
      return true;
    }
    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') {
      return false;
    }
    m_p += 2;
    const int low = code_unit();
    return low >= 0xDC00 && low <= 0xDFFF;
  }

  static bool continuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return c >= low && c <= high;
  }

  // One multi-byte UTF-8 character starting at m_p.
  bool utf8() {
    const auto b = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(m_p[i]); };
    const auto left = m_end - m_p;
    const unsigned char lead = b(0);
    std::ptrdiff_t length = 0;
    bool ok = false;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      ok = left >= 2 && continuation(b(1));
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
      ok = left >= 3 && continuation(b(1), low, high) && continuation(b(2));
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
      ok = left >= 4 && continuation(b(1), low, high) && continuation(b(2)) && continuation(b(3));
    }
    if (ok) {
      m_p += length;
    }
    return ok;
  }

  bool string() {
    ++m_p;
    while (m_p != m_end) {
      // Printable ASCII other than the quotation mark and the reverse solidus
      // needs no further look; most of a word list is such text.
      while (m_p != m_end && k_plain_string_byte[static_cast<unsigned char>(*m_p)]) {
        ++m_p;
      }
      if (m_p == m_end) {
        return false;
      }
      const auto c = static_cast<unsigned char>(*m_p);
      if (c == '"') {
        ++m_p;
        return true;
      }
      if (c < 0x20) {
        return false;
      }
      if (c == '\\') {
        ++m_p;
        if (!escape()) {
          return false;
        }
      } else if (c < 0x80) {
        ++m_p;
      } else if (!utf8()) {
        return false;
      }
    }
    return false;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // A number token; refused when its value overflows a double, as the reader
  // refuses it. Only tokens whose decimal magnitude reaches 10^308 are handed
  // to strtod (the reader's own conversion) to decide.
  bool number() {
    const char *start = m_p;
    if (*m_p == '-') {
      ++m_p;
    }
    if (m_p == m_end || !digit(*m_p)) {
      return false;
    }
    long magnitude = 0; // digits before the point, leading zeros left out
    bool nonzero = false;
    long leading_fraction_zeros = 0;
    if (*m_p == '0') {
      ++m_p;
    } else {
      while (m_p != m_end && digit(*m_p)) {
        ++magnitude;
        ++m_p;
      }
      nonzero = true;
    }
    if (m_p != m_end && *m_p == '.') {
      ++m_p;
      if (m_p == m_end || !digit(*m_p)) {
        return false;
      }
      while (m_p != m_end && digit(*m_p)) {
        if (!nonzero) {
          if (*m_p == '0') {
            ++leading_fraction_zeros;
          } else {
            nonzero = true;
          }
        }
        ++m_p;
      }
    }
    long exponent = 0;
    if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
      ++m_p;
      bool negative = false;
      if (m_p != m_end && (*m_p == '+' || *m_p == '-')) {
        negative = *m_p == '-';
        ++m_p;
      }
      if (m_p == m_end || !digit(*m_p)) {
        return false;
      }
      while (m_p != m_end && digit(*m_p)) {
        if (exponent < 1000000) {
          exponent = exponent * 10 + (*m_p - '0');
        }
        ++m_p;
      }
      if (negative) {
        exponent = -exponent;
      }
    }
    if (!nonzero) {
      return true;
    }
    const long order = (magnitude > 0 ? magnitude : -leading_fraction_zeros) + exponent;
    if (order < 309) {
      return true;
    }
    const std::string token(start, m_p);
    return std::isfinite(std::strtod(token.c_str(), nullptr));
  }

  const char *m_p;
  const char *m_end;
};

} // namespace ovrin::agent_access::detail
