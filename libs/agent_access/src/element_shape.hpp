#pragma once

// The layout of one flat word object, learned from an element the scanner has
// already checked, so that the elements after it can be checked against that
// layout in bulk: a word list repeats the same keys and punctuation for every
// word, and only the values differ.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ovrin::agent_access::detail {

// One step of a layout: up to 16 bytes that must stand exactly as they are
// (keys, punctuation, whitespace), or one value token of the given kind.
struct ShapeStep {
  enum class Kind : std::uint8_t { bytes, string, number, literal };
  Kind kind = Kind::bytes;
  // For `bytes`: how many of `text` must match, and that many low bits set.
  std::uint8_t size = 0;
  std::uint16_t mask = 0;
  alignas(16) std::array<char, 16> text{};
};

// The layout of the last flat object learned: an object whose values are
// strings, numbers, true, false or null. Matching an element against it is
// left to the scanner, which checks every value token by its own rules, so an
// element that matches is valid JSON whatever the values hold. Not shared
// between threads.
class ElementShape {
public:
  // Learns the layout of `element`, which must be valid JSON. Forgets any
  // earlier layout; false (and no layout) when the element is no flat object
  // or its layout needs more steps than are kept.
  bool learn(std::string_view element);

  // Whether a layout is held.
  [[nodiscard]] bool known() const noexcept { return m_size > 0; }

  [[nodiscard]] const ShapeStep *begin() const noexcept { return m_steps.data(); }
  [[nodiscard]] const ShapeStep *end() const noexcept { return m_steps.data() + m_size; }

private:
  static constexpr std::size_t k_max_steps = 64;

  bool add_bytes(std::string_view bytes);
  bool add_value(ShapeStep::Kind kind);

  std::array<ShapeStep, k_max_steps> m_steps{};
  std::size_t m_size = 0;
};

} // namespace ovrin::agent_access::detail
