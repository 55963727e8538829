#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace ovrin::db_core::detail {

// The stack of a connection's worker. What runs there is SQLite on the pool's
// fixed statements (its recursion is bounded by the statement's depth) and the
// row readers, whose JSON checks recurse at most 128 levels with small frames;
// a few hundred KiB would do. Kept well below the process default (8 MiB), so
// that a short run's threads fit the C library's cache of freed stacks and no
// stack is unmapped again when the pool closes.
inline constexpr std::size_t k_worker_stack_size = 1024 * 1024;

// A thread started with a stack of its own size that runs `body` once and is
// joined when the object is destroyed (which must not happen on the thread
// itself). Fails like std::thread when no thread can be started: it throws
// std::system_error. Not copyable or movable; `is_current` is thread-safe.
class WorkerThread {
public:
  WorkerThread(std::function<void()> body, std::size_t stack_size);
  ~WorkerThread();
  WorkerThread(const WorkerThread &) = delete;
  WorkerThread &operator=(const WorkerThread &) = delete;

  // True when called on this thread.
  [[nodiscard]] bool is_current() const noexcept;

private:
  static void *start(void *body) noexcept;

  pthread_t m_thread{};
};

} // namespace ovrin::db_core::detail
