// The one writer of the server's output: whole lines in the order they were
// pushed, written by a thread of its own.
#pragma once

#include "mcp/transport.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace ovrin::mcp {

// Lines pushed from any thread are written whole, one at a time, in the order
// they were pushed. The writer thread watches for new lines for a few tens of
// microseconds after each write before it parks, so that a reply following
// closely is written without a wake-up. After a write fails, later lines are
// dropped; after `close`, so are lines pushed later. Thread-safe: any thread
// may push; `close` and the destructor belong to the owner's thread.
class OutputQueue {
public:
  using Clock = std::chrono::steady_clock;

  explicit OutputQueue(std::shared_ptr<LineWriter> writer);
  // Closes without a deadline when `close` was not called.
  ~OutputQueue();
  OutputQueue(const OutputQueue &) = delete;
  OutputQueue &operator=(const OutputQueue &) = delete;

  // Queues one line; dropped once the queue is closed.
  void push(std::string line);

  // Takes no more lines and waits until every line pushed before is written
  // (or dropped after a failed write), then ends the writer thread. Returns
  // false when `deadline` passed first: the writer is then left to itself,
  // still blocked in its write, and every line it has not begun is dropped.
  // Only the first call waits; later ones return its answer.
  bool close(Clock::time_point deadline = Clock::time_point::max());

  struct State;

private:
  std::shared_ptr<State> m_state;
  std::thread m_thread;
  bool m_closed = false;
  bool m_flushed = false;
};

} // namespace ovrin::mcp
