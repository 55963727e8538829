#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The constructs the serializer is inside of while it writes: which
// characters are unsafe depends on them, and so do a few layout decisions.
namespace ovrin::tiptap::detail {

enum class Construct : std::uint8_t {
  phrasing,
  paragraph,
  heading_atx,
  emphasis,
  strong,
  strikethrough,
  link,
  label,
  destination_literal,
  destination_raw,
  title_quote,
  image,
  autolink,
  code_fenced,
  code_fenced_lang_grave_accent,
  code_fenced_meta_grave_accent,
  list,
  list_item,
  blockquote,
};

inline constexpr std::size_t k_construct_count = 19;

// A set of constructs as a bit mask.
using ConstructSet = std::uint32_t;

[[nodiscard]] constexpr ConstructSet construct_bit(Construct construct) {
  return ConstructSet{1} << static_cast<unsigned>(construct);
}

// The stack of entered constructs, with the set of those on it kept at hand.
// Not thread-safe; one per serialization.
class ConstructScope {
public:
  void enter(Construct construct);
  void exit();

  // The constructs currently entered, each counted once.
  [[nodiscard]] ConstructSet in_scope() const { return m_mask; }

  [[nodiscard]] const std::vector<Construct> &stack() const { return m_stack; }

  // Replaces the whole stack, for autolinks that are written outside of every
  // enclosing construct; returns the previous one for `restore`.
  [[nodiscard]] std::vector<Construct> take();
  void restore(std::vector<Construct> stack);

private:
  void recompute();

  std::vector<Construct> m_stack;
  std::array<std::uint16_t, k_construct_count> m_counts{};
  ConstructSet m_mask = 0;
};

// Leaves the construct it entered when it goes out of scope.
class Entered {
public:
  Entered(ConstructScope &scope, Construct construct) : m_scope(scope) { scope.enter(construct); }
  ~Entered() { m_scope.exit(); }
  Entered(const Entered &) = delete;
  Entered &operator=(const Entered &) = delete;

private:
  ConstructScope &m_scope;
};

} // namespace ovrin::tiptap::detail
