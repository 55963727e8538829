#include "ovrin/db_core/wait_word.hpp"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace ovrin::db_core::detail {

namespace {

using Clock = std::chrono::steady_clock;

// How long a spin stays on the core before it starts yielding it.
constexpr std::chrono::microseconds k_busy_spin{1};

// Parks while `*word` holds `seen`, at most `timeout` when given.
void futex_wait(const std::atomic<std::uint32_t> *word, std::uint32_t seen,
                const timespec *timeout) noexcept {
  // The kernel only reads the word; the cast drops const for the call alone.
  syscall(SYS_futex, const_cast<std::atomic<std::uint32_t> *>(word), FUTEX_WAIT_PRIVATE, seen,
          timeout, nullptr, 0);
}

void futex_wake(std::atomic<std::uint32_t> *word, int count) noexcept {
  syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

inline void cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

} // namespace

bool WaitWord::spin_while(std::uint32_t seen, std::chrono::nanoseconds spin) const noexcept {
  if (spin <= std::chrono::nanoseconds::zero()) {
    return false;
  }
  const auto started = Clock::now();
  const auto until = started + spin;
  const auto busy_until = started + k_busy_spin;
  while (true) {
    for (int i = 0; i < 64; ++i) {
      if (m_value.load(std::memory_order_relaxed) != seen) {
        return m_value.load() != seen;
      }
      cpu_relax();
    }
    const auto now = Clock::now();
    if (now >= until) {
      return false;
    }
    // Past the first microseconds, let a thread that waits for this core run
    // (on a busy machine it may be the very one we wait for).
    if (now >= busy_until) {
      sched_yield();
    }
  }
}

bool WaitWord::park_while(std::uint32_t seen, Clock::time_point deadline) const noexcept {
  const bool timed = deadline != Clock::time_point{};
  m_waiters.fetch_add(1);
  bool changed = true;
  while (m_value.load() == seen) {
    if (!timed) {
      futex_wait(&m_value, seen, nullptr);
      continue;
    }
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
      changed = false;
      break;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(ns / 1000000000),
                           static_cast<long>(ns % 1000000000)};
    futex_wait(&m_value, seen, &timeout);
  }
  m_waiters.fetch_sub(1);
  return changed;
}

bool WaitWord::wait_while_until(std::uint32_t seen, std::chrono::nanoseconds spin,
                                Clock::time_point deadline) const noexcept {
  if (m_value.load() != seen || spin_while(seen, spin)) {
    return true;
  }
  if (deadline == Clock::time_point{}) {
    return false; // the epoch has passed
  }
  return park_while(seen, deadline);
}

void WaitWord::wake() noexcept { futex_wake(&m_value, INT32_MAX); }

void SpinMutex::lock_slow() noexcept {
  for (int i = 0; i < 200; ++i) {
    if (m_state.load(std::memory_order_relaxed) == 0) {
      std::uint32_t expected = 0;
      if (m_state.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
        return;
      }
    }
    cpu_relax();
  }
  // Mark the lock as waited for, and park until it is handed over free.
  while (m_state.exchange(2, std::memory_order_acquire) != 0) {
    futex_wait(&m_state, 2, nullptr);
  }
}

void SpinMutex::wake_one() noexcept { futex_wake(&m_state, 1); }

} // namespace ovrin::db_core::detail
