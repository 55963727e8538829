#pragma once

// The scanner of a whole word list: the JSON grammar, with the elements after
// a flat word object checked against its layout first.

#include "element_shape.hpp"
#include "json_grammar.hpp"

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ovrin::agent_access::detail {

// The grammar over a whole word list, with the elements after a flat word
// object checked against its layout first. Scanners over one text share
// nothing; each is used by one thread at a time.
class ArrayScanner : public JsonGrammar {
public:
  using JsonGrammar::JsonGrammar;

  // What a step of the scan found after an element.
  enum class Step {
    // A comma: the scanner stands at the next element (past its whitespace).
    more,
    // The closing bracket and the end of the text: the array is done.
    done,
    // Anything else, or an invalid element: the text is no such array.
    failed,
  };

  // Opens the array at the start of the text: false when it does not open
  // with '['. `closed` tells whether the array is empty ("[]"), and then
  // `closed_ok` whether the text ends there.
  bool open(bool &closed, bool &closed_ok) {
    skip_ws();
    if (m_p == m_end || *m_p != '[') {
      return false;
    }
    ++m_p;
    skip_ws();
    closed = m_p != m_end && *m_p == ']';
    if (closed) {
      ++m_p;
      closed_ok = at_end();
    }
    return true;
  }

  // Places the scanner at `p`, taken as the start of an element of the
  // top-level array with no element before it.
  void start_at(const char *p) { m_p = p; }

  // Where the scanner stands.
  [[nodiscard]] const char *position() const noexcept { return m_p; }
  // How many elements it has checked.
  [[nodiscard]] std::size_t count() const noexcept { return m_index; }

  // Checks the element at m_p and the comma or closing bracket after it,
  // calling `on_element` with the element's index and text.
  template <typename OnElement> Step next(OnElement &&on_element) {
    const char *start = m_p;
    if (m_grammar_only > 0) {
      // Layouts have kept missing: the grammar alone for a while.
      --m_grammar_only;
      if (!value(2)) {
        return Step::failed;
      }
    } else if (!matches_a_shape(start)) {
      // Checked by the grammar; its layout then serves the elements after,
      // in place of the layout matched less recently.
      m_p = start;
      if (!value(2)) {
        return Step::failed;
      }
      m_last = 1 - m_last;
      (void)m_shapes[m_last].learn(std::string_view(start, static_cast<std::size_t>(m_p - start)));
      if (++m_misses == k_misses_before_pause) {
        m_misses = 0;
        m_grammar_only = k_grammar_only_elements;
      }
    } else {
      m_misses = 0;
    }
    on_element(m_index, std::string_view(start, static_cast<std::size_t>(m_p - start)));
    ++m_index;
    skip_ws();
    if (m_p == m_end) {
      return Step::failed;
    }
    if (*m_p == ',') {
      ++m_p;
      skip_ws();
      return Step::more;
    }
    if (*m_p != ']') {
      return Step::failed;
    }
    ++m_p;
    return at_end() ? Step::done : Step::failed;
  }

  // Checks the whole text as one array, calling `on_element` with each
  // element's index and text in order; false when the text is no such array.
  template <typename OnElement> bool scan_array(OnElement &&on_element, std::size_t &size) {
    bool closed = false;
    bool closed_ok = false;
    if (!open(closed, closed_ok)) {
      return false;
    }
    if (closed) {
      return closed_ok;
    }
    skip_ws();
    while (true) {
      switch (next(on_element)) {
      case Step::more:
        continue;
      case Step::done:
        size = m_index;
        return true;
      case Step::failed:
        return false;
      }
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
  bool matches_shape(const ElementShape &shape) {
    for (const auto &step : shape) {
      switch (step.kind) {
      case ShapeStep::Kind::bytes:
        if (!same_bytes(step)) {
          return false;
        }
        break;
      case ShapeStep::Kind::string:
        if (m_p == m_end || *m_p != '"' || !quick_string()) {
          return false;
        }
        break;
      case ShapeStep::Kind::number:
        if (m_p == m_end || !quick_number()) {
          return false;
        }
        break;
      case ShapeStep::Kind::literal:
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
  bool same_bytes(const ShapeStep &step) {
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

  std::array<ElementShape, 2> m_shapes{};
  std::size_t m_index = 0;
  std::size_t m_last = 0;
  std::size_t m_misses = 0;
  std::size_t m_grammar_only = 0;
};

} // namespace ovrin::agent_access::detail
