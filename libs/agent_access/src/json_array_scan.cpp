#include "ovrin/agent_access/json_array_scan.hpp"

#include "element_shape.hpp"

#include "ovrin/agent_access/json_text.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ovrin::agent_access {

namespace {

// The bytes that stand for themselves inside a JSON string: printable ASCII
// except '"' and '\\'.
constexpr std::array<bool, 256> k_plain_string_byte = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) {
    plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  }
  return plain;
}();

// A validating scanner that accepts exactly what the JSON reader accepts in
// strict mode: the grammar of RFC 8259, strings of well-formed UTF-8 without
// raw control characters and with valid escapes (surrogates in pairs only),
// and numbers whose value is finite as a double.
class Scanner {
public:
  explicit Scanner(std::string_view text) : m_p(text.data()), m_end(text.data() + text.size()) {}

  // Checks the whole text as one array, calling `on_element` with each
  // element's text in order; false when the text is no such array.
  template <typename OnElement> bool scan_array(OnElement &&on_element, std::size_t &size) {
    skip_ws();
    if (m_p == m_end || *m_p != '[') {
      return false;
    }
    ++m_p;
    skip_ws();
    if (m_p != m_end && *m_p == ']') {
      ++m_p;
      return at_end();
    }
    std::size_t index = 0;
    while (true) {
      skip_ws();
      const char *start = m_p;
      if (m_grammar_only > 0) {
        // Layouts have kept missing: the grammar alone for a while.
        --m_grammar_only;
        if (!value(2)) {
          return false;
        }
      } else if (!matches_a_shape(start)) {
        // Checked by the grammar; its layout then serves the elements after,
        // in place of the layout matched less recently.
        m_p = start;
        if (!value(2)) {
          return false;
        }
        m_last = 1 - m_last;
        (void)m_shapes[m_last].learn(
            std::string_view(start, static_cast<std::size_t>(m_p - start)));
        if (++m_misses == k_misses_before_pause) {
          m_misses = 0;
          m_grammar_only = k_grammar_only_elements;
        }
      } else {
        m_misses = 0;
      }
      on_element(index, std::string_view(start, static_cast<std::size_t>(m_p - start)));
      ++index;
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
      size = index;
      return at_end();
    }
  }

private:
  // Whether the element at `start` has one of the two layouts kept (the one
  // matched last is tried first: word lists often mix two kinds of word);
  // m_p is then past it.
  bool matches_a_shape(const char *start) {
    for (const std::size_t which : {m_last, 1 - m_last}) {
      if (m_shapes[which].known()) {
        m_p = start;
        if (matches_shape(m_shapes[which])) {
          m_last = which;
          return true;
        }
      }
    }
    return false;
  }

  // Whether the element at m_p has the layout `shape`, with every value token
  // valid by the rules below; m_p is then past it. False says nothing about
  // the element's validity: the grammar decides.
  bool matches_shape(const detail::ElementShape &shape) {
    for (const auto &step : shape) {
      switch (step.kind) {
      case detail::ShapeStep::Kind::bytes:
        if (!same_bytes(step)) {
          return false;
        }
        break;
      case detail::ShapeStep::Kind::string:
        if (m_p == m_end || *m_p != '"' || !quick_string()) {
          return false;
        }
        break;
      case detail::ShapeStep::Kind::number:
        if (m_p == m_end || !quick_number()) {
          return false;
        }
        break;
      case detail::ShapeStep::Kind::literal:
        if (m_p == m_end || !(*m_p == 't'   ? literal("true")
                              : *m_p == 'f' ? literal("false")
                                            : literal("null"))) {
          return false;
        }
        break;
      }
    }
    return true;
  }

  // A string token, as string() checks it; plain printable ASCII is skipped
  // sixteen bytes at a time, anything else is left to string().
  bool quick_string() {
#if defined(__SSE2__)
    const char *p = m_p + 1;
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(' ');
    while (m_end - p >= 16) {
      const __m128i got = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      // Bytes of 0x80 and above compare below the space as signed values.
      const __m128i special =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(got, quote), _mm_cmpeq_epi8(got, backslash)),
                       _mm_cmplt_epi8(got, space));
      const auto found = static_cast<unsigned>(_mm_movemask_epi8(special));
      if (found != 0) {
        p += __builtin_ctz(found);
        if (*p != '"') {
          break;
        }
        m_p = p + 1;
        return true;
      }
      p += 16;
    }
#endif
    return string();
  }

  // A number token, as number() checks it; integers of up to 15 digits need
  // no further look.
  bool quick_number() {
    const char *p = m_p;
    if (*p == '-') {
      ++p;
    }
    std::ptrdiff_t count = 0;
#if defined(__SSE2__)
    if (m_end - p >= 16) {
      // The digits are the bytes from '0' to '9'; their run is found in one
      // step instead of a loop whose end is mispredicted.
      const __m128i got = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      const __m128i shifted = _mm_sub_epi8(got, _mm_set1_epi8(static_cast<char>('0' - 128)));
      const __m128i non_digit = _mm_cmpgt_epi8(shifted, _mm_set1_epi8(static_cast<char>(9 - 128)));
      const auto stops = static_cast<unsigned>(_mm_movemask_epi8(non_digit)) | 0x10000U;
      count = __builtin_ctz(stops);
    } else
#endif
    {
      while (p + count != m_end && digit(p[count]) && count < 16) {
        ++count;
      }
    }
    p += count;
    if (count == 0 || count > 15 || (count > 1 && p[-count] == '0') ||
        (p != m_end && (*p == '.' || *p == 'e' || *p == 'E'))) {
      return number();
    }
    m_p = p;
    return true;
  }

  // The step's bytes stand at m_p; m_p is then past them.
  bool same_bytes(const detail::ShapeStep &step) {
    const auto left = static_cast<std::size_t>(m_end - m_p);
#if defined(__SSE2__)
    if (left >= step.text.size()) {
      const __m128i got = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_p));
      const __m128i want = _mm_load_si128(reinterpret_cast<const __m128i *>(step.text.data()));
      const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(got, want)));
      if ((equal & step.mask) != step.mask) {
        return false;
      }
      m_p += step.size;
      return true;
    }
#endif
    if (left < step.size || std::memcmp(m_p, step.text.data(), step.size) != 0) {
      return false;
    }
    m_p += step.size;
    return true;
  }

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
  // After this many elements in a row that match neither layout, the next
  // k_grammar_only_elements are checked by the grammar alone, so that a list
  // of ever-changing elements costs little more than the grammar.
  static constexpr std::size_t k_misses_before_pause = 4;
  static constexpr std::size_t k_grammar_only_elements = 256;

  std::array<detail::ElementShape, 2> m_shapes{};
  std::size_t m_last = 0;
  std::size_t m_misses = 0;
  std::size_t m_grammar_only = 0;
};

// The scan behind both entry points, with the visitor inlined.
template <typename Visit>
std::optional<std::size_t> for_each_element(std::string_view text, Visit &&visit) {
  // The grammar refuses a NUL byte wherever it stands, so the text is not
  // searched for one first (that search cost a tenth of the scan); a leading
  // byte order mark is refused here without starting the scanner.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::nullopt;
  }
  Scanner scanner(text);
  std::size_t size = 0;
  if (!scanner.scan_array(visit, size)) {
    return std::nullopt;
  }
  return size;
}

} // namespace

std::optional<JsonArrayScan> scan_json_array(std::string_view text, std::size_t first,
                                             std::size_t count) {
  JsonArrayScan out;
  const auto size = for_each_element(text, [&](std::size_t index, std::string_view element) {
    if (index >= first && index - first < count) {
      out.elements.push_back(element);
    }
  });
  if (!size) {
    return std::nullopt;
  }
  out.size = *size;
  return out;
}

std::optional<std::size_t> for_each_json_array_element(std::string_view text,
                                                       const ElementVisitor &visit) {
  return for_each_element(text, visit);
}

} // namespace ovrin::agent_access
