#include "mcp/output_queue.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace ovrin::mcp {

// Shared by the queue, its pushers and its writer thread, any of which may
// outlive the queue when it was left blocked in a write.
struct OutputQueue::State {
  explicit State(std::shared_ptr<LineWriter> w) : writer(std::move(w)) {}

  const std::shared_ptr<LineWriter> writer;
  std::mutex mutex;
  std::condition_variable wake;    // the writer thread
  std::condition_variable flushed; // `close` waiting for the last line
  std::deque<std::string> lines;   // not yet begun, in push order
  bool writing = false;            // a thread is writing: only it may write
  bool failed = false;             // a write failed: every later line is dropped
  bool closed = false;
  std::atomic<bool> abandoned = false;

  // Writes every queued line, also those pushed meanwhile; `writing` is
  // held and the lock is held on entry and on return.
  void drain(std::unique_lock<std::mutex> &lock) {
    std::vector<std::string> batch;
    while (!lines.empty() && !abandoned.load(std::memory_order_acquire)) {
      batch.assign(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
      lines.clear();
      lock.unlock();
      bool ok = true;
      for (const auto &line : batch) {
        if (!ok || abandoned.load(std::memory_order_acquire)) {
          break;
        }
        ok = writer->write_line(line);
      }
      batch.clear();
      lock.lock();
      if (!ok) {
        // The output is gone: what is queued can never be written.
        failed = true;
        lines.clear();
      }
    }
    release();
  }

  // Gives up the right to write; the lock is held.
  void release() {
    writing = false;
    if (abandoned.load(std::memory_order_acquire)) {
      lines.clear();
    }
    if (!lines.empty() || closed) {
      wake.notify_one();
    }
    if (closed && lines.empty()) {
      flushed.notify_all();
    }
  }

  void push(std::string line, Wait wait) {
    std::unique_lock lock(mutex);
    if (closed || failed) {
      return;
    }
    if (writing || !lines.empty()) {
      lines.push_back(std::move(line));
      if (!writing) {
        wake.notify_one();
      }
      return;
    }
    writing = true;
    if (wait == Wait::may_block) {
      lines.push_back(std::move(line));
      drain(lock);
      return;
    }
    lock.unlock();
    const bool at_once = writer->writes_at_once(line.size() + 1);
    const bool ok = !at_once || writer->write_line(line);
    lock.lock();
    if (!at_once) {
      // Lines pushed meanwhile came later.
      lines.push_front(std::move(line));
    } else if (!ok) {
      failed = true;
      lines.clear();
    }
    release();
  }

  void write_loop() {
    std::unique_lock lock(mutex);
    while (true) {
      wake.wait(lock, [&] {
        return abandoned.load(std::memory_order_acquire) ||
               (!writing && (!lines.empty() || closed));
      });
      if (abandoned.load(std::memory_order_acquire) || lines.empty()) {
        return;
      }
      writing = true;
      drain(lock);
    }
  }
};

OutputQueue::OutputQueue(std::shared_ptr<LineWriter> writer)
    : m_state(std::make_shared<State>(std::move(writer))) {
  m_thread = std::thread([state = m_state] { state->write_loop(); });
}

OutputQueue::~OutputQueue() { (void)close(); }

void OutputQueue::push(std::string line, Wait wait) { m_state->push(std::move(line), wait); }

bool OutputQueue::close(Clock::time_point deadline) {
  if (m_closed) {
    return m_flushed;
  }
  m_closed = true;
  {
    std::unique_lock lock(m_state->mutex);
    m_state->closed = true;
    m_state->wake.notify_one();
    const auto done = [&] { return m_state->lines.empty() && !m_state->writing; };
    if (deadline == Clock::time_point::max()) {
      m_state->flushed.wait(lock, done);
      m_flushed = true;
    } else {
      m_flushed = m_state->flushed.wait_until(lock, deadline, done);
    }
    if (!m_flushed) {
      m_state->abandoned.store(true, std::memory_order_release);
      m_state->lines.clear();
      m_state->wake.notify_one();
    }
  }
  if (m_flushed) {
    m_thread.join();
  } else {
    // Whoever writes is blocked on an output that nobody reads; it stops
    // after that write if it ever returns.
    m_thread.detach();
  }
  return m_flushed;
}

} // namespace ovrin::mcp
