/*
 * Learns the layout of one already-checked flat JSON object in a single walk. The bytes between
 * values (braces, keys, colons, commas, whitespace) become byte steps of up to 16 bytes each, and
 * each value becomes one typed token step. Any failure clears the layout.
 */
#include "element_shape.hpp"

#include <algorithm>

namespace ovrin::agent_access::detail {

namespace {

bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Just past the string token of valid JSON that opens at `open`.
std::size_t string_end(std::string_view e, std::size_t open) {
  // There is no bounds check, since the element is valid JSON. A backslash skips the byte after
  // it, so an escaped quote does not end the string.
  std::size_t p = open + 1;
  while (e[p] != '"') {
    p += e[p] == '\\' ? std::size_t{2} : std::size_t{1};
  }
  return p + 1;
}

} // namespace

bool ElementShape::add_bytes(std::string_view bytes) {
  while (!bytes.empty()) {
    if (m_size == k_max_steps) {
      return false;
    }
    auto &step = m_steps[m_size++];
    // Long runs are split into 16-byte steps: 20 bytes become a step of 16 and a step of 4.
    const auto size = std::min<std::size_t>(bytes.size(), step.text.size());
    step.kind = ShapeStep::Kind::bytes;
    // Unused bytes stay zero, because the scanner compares all 16 bytes and masks off the rest.
    step.text.fill('\0');
    std::copy_n(bytes.data(), size, step.text.data());
    step.size = static_cast<std::uint8_t>(size);
    // Size is at most 16, so the shift fits in unsigned; a size of 4 gives mask 0b1111.
    step.mask = static_cast<std::uint16_t>((1U << size) - 1U);
    bytes.remove_prefix(size);
  }
  return true;
}

bool ElementShape::add_value(ShapeStep::Kind kind) {
  if (m_size == k_max_steps) {
    return false;
  }
  m_steps[m_size++] = ShapeStep{kind, 0, 0, {}};
  return true;
}

bool ElementShape::learn(std::string_view e) {
  m_size = 0;
  if (e.empty() || e.front() != '{') {
    return false;
  }
  // `literal_start` opens the bytes taken as they stand: everything between
  // two values, keys included.
  std::size_t literal_start = 0;
  std::size_t p = 1;
  bool ok = true;
  while (ok) {
    while (is_ws(e[p])) {
      ++p;
    }
    if (e[p] == '}') {
      break;
    }
    p = string_end(e, p); // the key
    while (e[p] != ':') {
      ++p;
    }
    ++p;
    while (is_ws(e[p])) {
      ++p;
    }
    // The bytes run from the end of the previous value through the colon and the whitespace after
    // it.
    ok = add_bytes(e.substr(literal_start, p - literal_start));
    const char c = e[p];
    if (c == '{' || c == '[') {
      // A nested object or array means the element is not flat, so no layout is learned.
      ok = false;
    } else if (c == '"') {
      ok = ok && add_value(ShapeStep::Kind::string);
      p = string_end(e, p);
    } else if (c == 't' || c == 'f' || c == 'n') {
      ok = ok && add_value(ShapeStep::Kind::literal);
      // The literals true and null are 4 bytes long and false is 5.
      p += c == 'f' ? 5 : 4;
    } else {
      ok = ok && add_value(ShapeStep::Kind::number);
      while (p < e.size() && e[p] != ',' && e[p] != '}' && !is_ws(e[p])) {
        ++p;
      }
    }
    // Whitespace, the comma and the next key after this value open the next byte step.
    literal_start = p;
    while (is_ws(e[p])) {
      ++p;
    }
    if (e[p] == ',') {
      ++p;
    }
  }
  // This adds the closing brace.
  ok = ok && add_bytes(e.substr(literal_start));
  if (!ok) {
    m_size = 0;
  }
  return ok;
}

} // namespace ovrin::agent_access::detail
