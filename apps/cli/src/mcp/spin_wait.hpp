// A bounded busy wait, used before a thread parks: a hand-off that arrives
// within a few tens of microseconds is taken without a sleep and a wake-up.
#pragma once

#include <chrono>

namespace ovrin::mcp {

// How long a thread that ran out of work watches for more before it parks.
inline constexpr std::chrono::microseconds k_spin_budget{50};

// Tells the processor that the caller is spinning.
inline void cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

// Calls `ready` until it returns true or `budget` has passed. Returns the
// last answer of `ready`: false means the caller should park.
template <typename Ready>
[[nodiscard]] bool spin_until(Ready &&ready, std::chrono::microseconds budget = k_spin_budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  while (true) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) {
        return true;
      }
      cpu_relax();
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return ready();
    }
  }
}

} // namespace ovrin::mcp
