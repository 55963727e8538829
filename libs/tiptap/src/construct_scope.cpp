/*
 * Keeps the serializer's construct stack together with a count per construct and a bit mask of
 * those entered; each enter needs a matching exit, and take and restore rebuild counts and mask
 * from the stack they install.
 */
#include "construct_scope.hpp"

#include <cassert>
#include <utility>

namespace ovrin::tiptap::detail {

void ConstructScope::enter(Construct construct) {
  m_stack.push_back(construct);
  ++m_counts[static_cast<std::size_t>(construct)];
  m_mask |= construct_bit(construct);
}

void ConstructScope::exit() {
  assert(!m_stack.empty());
  const Construct construct = m_stack.back();
  m_stack.pop_back();
  // The bit stays while an outer copy is still entered: emphasis inside emphasis clears it only
  // when the outer one exits.
  if (--m_counts[static_cast<std::size_t>(construct)] == 0) {
    m_mask &= ~construct_bit(construct);
  }
}

std::vector<Construct> ConstructScope::take() {
  std::vector<Construct> previous = std::move(m_stack);
  m_stack.clear();
  recompute();
  return previous;
}

void ConstructScope::restore(std::vector<Construct> stack) {
  m_stack = std::move(stack);
  recompute();
}

void ConstructScope::recompute() {
  m_counts.fill(0);
  m_mask = 0;
  for (const Construct construct : m_stack) {
    ++m_counts[static_cast<std::size_t>(construct)];
    m_mask |= construct_bit(construct);
  }
}

} // namespace ovrin::tiptap::detail
