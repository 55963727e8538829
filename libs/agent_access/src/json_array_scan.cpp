#include "ovrin/agent_access/json_array_scan.hpp"

#include "element_shape.hpp"
#include "json_grammar.hpp"

#include <array>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ovrin::agent_access {

namespace {

// The grammar over a whole word list, with the elements after a flat word
// object checked against its layout first.
class Scanner : public detail::JsonGrammar {
public:
  using JsonGrammar::JsonGrammar;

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
