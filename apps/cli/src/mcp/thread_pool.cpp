/*
 * A fixed-size pool in which every thread waits on one condition variable for tasks from a shared
 * first-in, first-out deque. `busy` counts tasks running. The destructor joins the threads only
 * when no task is running, and otherwise detaches them all.
 */
#include "mcp/thread_pool.hpp"

#include <algorithm>

namespace ovrin::mcp {

ThreadPool::ThreadPool(std::size_t threads) : m_shared(std::make_shared<Shared>()) {
  m_threads.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    m_threads.emplace_back([shared = m_shared] { work(shared); });
  }
}

ThreadPool::~ThreadPool() {
  bool idle = false;
  {
    std::lock_guard lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->tasks.clear();
    // Decided once under the lock: with even one task running, every thread is detached, the idle
    // ones included.
    idle = m_shared->busy == 0;
  }
  m_shared->cv.notify_all();
  for (auto &thread : m_threads) {
    if (idle) {
      thread.join();
    } else {
      thread.detach();
    }
  }
}

void ThreadPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->stopping) {
      return;
    }
    m_shared->tasks.push_back(std::move(task));
  }
  m_shared->cv.notify_one();
}

std::size_t ThreadPool::default_size() {
  // `hardware_concurrency` may return 0, which clamps to 4; 32 cores give 16.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 4, 16);
}

void ThreadPool::work(const std::shared_ptr<Shared> &shared) {
  std::unique_lock lock(shared->mutex);
  while (true) {
    // `stopping` is checked first, so no queued task starts after the pool stops.
    shared->cv.wait(lock, [&] { return shared->stopping || !shared->tasks.empty(); });
    if (shared->stopping) {
      return;
    }
    auto task = std::move(shared->tasks.front());
    shared->tasks.pop_front();
    ++shared->busy;
    // The lock is released so that other threads can take tasks while this one runs.
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
    --shared->busy;
  }
}

} // namespace ovrin::mcp
