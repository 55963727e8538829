/*
 * Lets the thread waiting on a read run a job that the read's worker posts. post stores a pointer
 * to the job and marks it posted, and serve runs it and marks it done. join runs a job not yet
 * taken itself, or waits for done. State goes idle, posted, running, done, idle under one mutex.
 */
#include "waiting_helper.hpp"

namespace ovrin::agent_access::detail {

void WaitingHelper::post(std::function<void()> &job) {
  {
    const std::lock_guard lock(m_mutex);
    // Only a pointer is kept, so the job must outlive join.
    m_job = &job;
    m_state = State::posted;
  }
  m_work.notify_one();
}

void WaitingHelper::join() {
  std::unique_lock lock(m_mutex);
  if (m_state == State::posted) {
    // Not taken yet: run here.
    auto *job = m_job;
    m_job = nullptr;
    m_state = State::idle;
    lock.unlock();
    (*job)();
    return;
  }
  m_joined.wait(lock, [this] { return m_state == State::done; });
  m_job = nullptr;
  m_state = State::idle;
}

void WaitingHelper::serve() {
  std::unique_lock lock(m_mutex);
  while (true) {
    m_work.wait(lock, [this] { return m_state == State::posted || m_finished; });
    if (m_state == State::posted) {
      auto *job = m_job;
      m_state = State::running;
      lock.unlock();
      (*job)();
      lock.lock();
      m_state = State::done;
      m_joined.notify_one();
      continue;
    }
    return;
  }
}

void WaitingHelper::finish() {
  {
    const std::lock_guard lock(m_mutex);
    m_finished = true;
  }
  m_work.notify_one();
}

} // namespace ovrin::agent_access::detail
