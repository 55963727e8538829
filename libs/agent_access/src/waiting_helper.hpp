#pragma once

#include "array_split.hpp"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace ovrin::agent_access::detail {

// The thread that waits for a read lends itself to the read's worker: while it
// serves, it runs the jobs the worker posts (the second half of a word list's
// check), until the read reports its end. A job nobody has taken by the time
// the worker joins it runs on the worker instead, so a slow wake-up never
// makes the check slower than checking alone. Thread-safe: one worker posts
// and joins, one other thread serves.
class WaitingHelper final : public ScanHelper {
public:
  void post(std::function<void()> &job) override;
  void join() override;

  // Runs posted jobs until finish() has been called. On the waiting thread.
  void serve();
  // Ends serve(); called once the read has ended (on any thread).
  void finish();

private:
  enum class State { idle, posted, running, done };

  std::mutex m_mutex;
  std::condition_variable m_work;
  std::condition_variable m_joined;
  std::function<void()> *m_job = nullptr;
  State m_state = State::idle;
  bool m_finished = false;
};

} // namespace ovrin::agent_access::detail
