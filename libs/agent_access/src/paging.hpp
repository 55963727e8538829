#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ovrin::agent_access::detail {

// offset + returned as an unsigned 32-bit value, 4294967295 when it would
// exceed it.
[[nodiscard]] inline std::uint32_t saturating_offset(std::uint32_t offset,
                                                     std::uint64_t returned) noexcept {
  constexpr std::uint64_t k_max = std::numeric_limits<std::uint32_t>::max();
  const std::uint64_t room = k_max - offset;
  return static_cast<std::uint32_t>(offset + std::min(returned, room));
}

} // namespace ovrin::agent_access::detail
