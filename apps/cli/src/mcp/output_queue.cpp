#include "mcp/output_queue.hpp"

#include "mcp/spin_wait.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace ovrin::mcp {

// Shared by the queue and its writer thread, which may outlive the queue
// when it was left blocked in a write.
struct OutputQueue::State {
  explicit State(std::shared_ptr<LineWriter> w) : writer(std::move(w)) {}

  const std::shared_ptr<LineWriter> writer;
  std::mutex mutex;
  std::condition_variable wake;    // the parked writer
  std::condition_variable flushed; // `close` waiting for the writer
  std::vector<std::string> lines;
  std::atomic<std::size_t> queued = 0; // lines.size(), for the spinning writer
  std::atomic<bool> abandoned = false;
  bool parked = false;
  bool closed = false;
  bool done = false;

  // Waits until lines are queued or the queue is closed; the lock is held.
  void await_lines(std::unique_lock<std::mutex> &lock) {
    lock.unlock();
    const bool arrived = spin_until([&] { return queued.load(std::memory_order_acquire) != 0; });
    lock.lock();
    if (!arrived) {
      parked = true;
      wake.wait(lock, [&] { return !lines.empty() || closed; });
      parked = false;
    }
  }

  void write_loop() {
    std::vector<std::string> batch;
    bool failed = false;
    while (true) {
      {
        std::unique_lock lock(mutex);
        while (lines.empty() && !closed) {
          await_lines(lock);
        }
        if (lines.empty()) {
          done = true;
          lock.unlock();
          flushed.notify_all();
          return;
        }
        batch.swap(lines);
        queued.store(0, std::memory_order_relaxed);
      }
      for (const auto &line : batch) {
        if (failed || abandoned.load(std::memory_order_acquire)) {
          break;
        }
        failed = !writer->write_line(line);
      }
      batch.clear();
      if (abandoned.load(std::memory_order_acquire)) {
        return;
      }
    }
  }
};

OutputQueue::OutputQueue(std::shared_ptr<LineWriter> writer)
    : m_state(std::make_shared<State>(std::move(writer))) {
  m_thread = std::thread([state = m_state] { state->write_loop(); });
}

OutputQueue::~OutputQueue() { (void)close(); }

void OutputQueue::push(std::string line) {
  bool wake = false;
  {
    std::lock_guard lock(m_state->mutex);
    if (m_state->closed) {
      return;
    }
    m_state->lines.push_back(std::move(line));
    m_state->queued.store(m_state->lines.size(), std::memory_order_release);
    wake = m_state->parked;
  }
  if (wake) {
    m_state->wake.notify_one();
  }
}

bool OutputQueue::close(Clock::time_point deadline) {
  if (m_closed) {
    return m_flushed;
  }
  m_closed = true;
  {
    std::unique_lock lock(m_state->mutex);
    m_state->closed = true;
    m_state->wake.notify_one();
    const auto done = [&] { return m_state->done; };
    if (deadline == Clock::time_point::max()) {
      m_state->flushed.wait(lock, done);
      m_flushed = true;
    } else {
      m_flushed = m_state->flushed.wait_until(lock, deadline, done);
    }
  }
  if (m_flushed) {
    m_thread.join();
  } else {
    // The writer is blocked in a write that nobody reads; it ends by itself
    // if that write ever returns.
    m_state->abandoned.store(true, std::memory_order_release);
    m_thread.detach();
  }
  return m_flushed;
}

} // namespace ovrin::mcp
