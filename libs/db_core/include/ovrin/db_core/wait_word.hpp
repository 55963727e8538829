#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ovrin::db_core::detail {

// How long a waiter spins on a word before it parks on a futex (after the
// first few microseconds it yields the core between looks). A hand-off
// between two running threads then costs well under a microsecond, while a
// thread with nothing to do still goes to sleep soon. A caller waits for a
// result that typically takes tens of microseconds; a worker waits for the
// next command of a burst, or of the next request: a worker whose read ended
// early in one meeting load waits for the rest of the load, the answer's
// round trip to an MCP client and the next request's decoding, often more
// than 100 µs, and on a virtual machine waking a parked thread can cost tens
// of microseconds.
inline constexpr std::chrono::microseconds k_result_spin{200};
inline constexpr std::chrono::microseconds k_worker_spin{300};

// A 32-bit word that threads change and wait on: a waiter spins for a bounded
// time, then parks in the kernel (futex) until the word differs from the value
// it saw. Changing the word wakes parked waiters only when there are any, so a
// hand-off to a thread that is still spinning makes no system call.
// Thread-safe; every operation is sequentially consistent.
class WaitWord {
public:
  [[nodiscard]] std::uint32_t load() const noexcept { return m_value.load(); }

  // Stores `value` and wakes every parked waiter.
  void store(std::uint32_t value) noexcept {
    m_value.store(value);
    wake_if_waited();
  }

  // Adds one and wakes every parked waiter; returns the new value.
  std::uint32_t bump() noexcept {
    const std::uint32_t value = m_value.fetch_add(1) + 1;
    wake_if_waited();
    return value;
  }

  // Returns once the word differs from `seen`: spins for `spin`, then parks.
  void wait_while(std::uint32_t seen, std::chrono::nanoseconds spin) const noexcept {
    if (m_value.load() != seen || spin_while(seen, spin)) {
      return;
    }
    park_while(seen, {});
  }

  // As wait_while, but gives up at `deadline`; false when it gave up.
  [[nodiscard]] bool
  wait_while_until(std::uint32_t seen, std::chrono::nanoseconds spin,
                   std::chrono::steady_clock::time_point deadline) const noexcept;

private:
  // True when the word changed within `spin`.
  [[nodiscard]] bool spin_while(std::uint32_t seen, std::chrono::nanoseconds spin) const noexcept;
  // Parks until the word differs from `seen` (or `deadline`, when given, passes).
  bool park_while(std::uint32_t seen,
                  std::chrono::steady_clock::time_point deadline) const noexcept;
  void wake_if_waited() noexcept {
    if (m_waiters.load() != 0) {
      wake();
    }
  }
  void wake() noexcept;

  std::atomic<std::uint32_t> m_value{0};
  mutable std::atomic<std::uint32_t> m_waiters{0};
};

// A mutual-exclusion lock for short critical sections: spins briefly, then
// parks on a futex. Meets the Lockable requirements (lock_guard,
// unique_lock, condition_variable_any). Thread-safe.
class SpinMutex {
public:
  void lock() noexcept {
    std::uint32_t expected = 0;
    if (!m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
      lock_slow();
    }
  }
  [[nodiscard]] bool try_lock() noexcept {
    std::uint32_t expected = 0;
    return m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire);
  }
  void unlock() noexcept {
    if (m_state.exchange(0, std::memory_order_release) == 2) {
      wake_one();
    }
  }

private:
  void lock_slow() noexcept;
  void wake_one() noexcept;

  // 0: free, 1: held, 2: held with parked waiters.
  std::atomic<std::uint32_t> m_state{0};
};

} // namespace ovrin::db_core::detail
