// Threads for the server's per-request tasks: each task starts at once on a
// thread of its own, reusing threads that have become idle.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace ovrin::mcp {

// Starts every submitted task at once: on an idle thread when one waits (the
// one still spinning, else the one that became idle last), otherwise on a new
// thread. Only past `max_threads` busy threads do tasks wait, in
// submission order, for the next thread to come free. A thread idle for
// `idle_timeout` ends. A task that throws ends with the exception swallowed.
// Destroying the runner drops tasks still waiting for a thread, ends and joins
// the idle threads, and leaves the busy ones to finish their task on their
// own (the server gives up on such requests after its drain time).
// When no new thread can be started, the task waits for a busy one; with no
// thread at all, `submit` throws the std::system_error.
// Thread-safe: any thread may submit, but not while the runner is destroyed.
class TaskRunner {
public:
  struct Limits {
    std::size_t max_threads = 128;
    std::chrono::milliseconds idle_timeout{10000};
  };

  TaskRunner() : TaskRunner(Limits{}) {}
  explicit TaskRunner(Limits limits);
  ~TaskRunner();
  TaskRunner(const TaskRunner &) = delete;
  TaskRunner &operator=(const TaskRunner &) = delete;

  void submit(std::function<void()> task);

  // Threads running or idle, and the idle ones, for tests.
  [[nodiscard]] std::size_t thread_count() const;
  [[nodiscard]] std::size_t idle_count() const;

  struct Shared;

private:
  std::shared_ptr<Shared> m_shared;
};

} // namespace ovrin::mcp
