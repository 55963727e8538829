// The one writer of the server's output: whole lines in the order they were
// pushed, one line at a time.
#pragma once

#include "mcp/transport.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace ovrin::mcp {

// Whether a push may wait for the output.
enum class Wait {
  // The pushing thread must never be held up (the thread that reads the
  // input): it writes its line itself only when the write returns at once,
  // and leaves it to the writer thread otherwise.
  never,
  // The pushing thread may be held up: it writes its line itself when nobody
  // else is writing, and then every line pushed meanwhile.
  may_block,
};

// Lines pushed from any thread are written whole, one at a time, in the order
// they were pushed. Whoever pushes while nobody writes writes at once (no
// thread hand-off); a thread of the queue's own writes what a `Wait::never`
// push could not. After a write fails, later lines are dropped; after
// `close`, so are lines pushed later. Thread-safe: any thread may push;
// `close` and the destructor belong to the owner's thread.
class OutputQueue {
public:
  using Clock = std::chrono::steady_clock;

  explicit OutputQueue(std::shared_ptr<LineWriter> writer);
  // Closes without a deadline when `close` was not called.
  ~OutputQueue();
  OutputQueue(const OutputQueue &) = delete;
  OutputQueue &operator=(const OutputQueue &) = delete;

  // Writes or queues one line; dropped once the queue is closed.
  void push(std::string line, Wait wait);

  // Takes no more lines and waits until every line pushed before is written
  // (or dropped after a failed write), then ends the writer thread. Returns
  // false when `deadline` passed first: the thread blocked in a write is then
  // left to itself, and every line not yet begun is dropped. Only the first
  // call waits; later ones return its answer.
  bool close(Clock::time_point deadline = Clock::time_point::max());

  struct State;

private:
  std::shared_ptr<State> m_state;
  std::thread m_thread;
  bool m_closed = false;
  bool m_flushed = false;
};

} // namespace ovrin::mcp
