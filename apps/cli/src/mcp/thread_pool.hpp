// A small fixed pool of threads for the server's per-request tasks.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ovrin::mcp {

// Runs submitted tasks on `threads` worker threads, in submission order.
// Destroying the pool drops tasks not yet started; when every worker is idle
// it joins them, otherwise it lets the busy ones finish their task on their
// own (the server gives up on such requests after its drain time).
// Thread-safe: any thread may submit.
class ThreadPool {
public:
  explicit ThreadPool(std::size_t threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool &) = delete;
  ThreadPool &operator=(const ThreadPool &) = delete;

  void submit(std::function<void()> task);

  // The default size: the hardware's thread count, kept within 4..16.
  [[nodiscard]] static std::size_t default_size();

private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> tasks;
    std::size_t busy = 0;
    bool stopping = false;
  };
  static void work(const std::shared_ptr<Shared> &shared);

  std::shared_ptr<Shared> m_shared;
  std::vector<std::thread> m_threads;
};

} // namespace ovrin::mcp
