#include "pool_shared.hpp"

#include "ovrin/db_core/future.hpp"

#include <algorithm>
#include <iterator>

namespace ovrin::db_core::detail {

PoolShared::PoolShared(ConnectSettings settings, PoolOptions options)
    : m_settings(std::make_shared<const ConnectSettings>(std::move(settings))), m_options(options),
      m_timer([this](std::stop_token stop) { run_timer(std::move(stop)); }) {}

PoolShared::~PoolShared() {
  m_timer.request_stop();
  m_timer.join();
  Work work;
  {
    std::lock_guard lock(m_mutex);
    std::move(m_waiting.begin(), m_waiting.end(), std::back_inserter(work.timed_out));
    m_waiting.clear();
    std::move(m_idle.begin(), m_idle.end(), std::back_inserter(work.closed));
    m_idle.clear();
  }
  // Requests still waiting when the last handle goes can no longer be served.
  perform(std::move(work));
}

void PoolShared::acquire(std::shared_ptr<Request> request) {
  const auto now = Clock::now();
  request->deadline = now + m_options.acquire_timeout;
  Work work;
  bool waits = false;
  {
    std::lock_guard lock(m_mutex);
    m_waiting.push_back(std::move(request));
    pump(now, work);
    // The timer only needs to hear of requests that are left waiting.
    waits = !m_waiting.empty();
    if (waits) {
      ++m_generation;
    }
  }
  if (waits) {
    m_timer_cv.notify_all();
  }
  perform(std::move(work));
}

std::size_t PoolShared::size() const {
  std::lock_guard lock(m_mutex);
  return m_size;
}

std::size_t PoolShared::idle_count() const {
  std::lock_guard lock(m_mutex);
  return m_idle.size();
}

std::size_t PoolShared::waiting_count() const {
  std::lock_guard lock(m_mutex);
  return m_waiting.size();
}

bool PoolShared::expired(const Connection &connection, Clock::time_point now) const {
  return now - connection.idle_since > m_options.idle_timeout ||
         now - connection.created_at > m_options.max_lifetime;
}

void PoolShared::pump(Clock::time_point now, Work &work) {
  while (!m_waiting.empty()) {
    if (now >= m_waiting.front()->deadline) {
      work.timed_out.push_back(std::move(m_waiting.front()));
      m_waiting.pop_front();
      continue;
    }
    std::shared_ptr<Connection> connection;
    while (!m_idle.empty() && !connection) {
      auto candidate = std::move(m_idle.front());
      m_idle.pop_front();
      if (expired(*candidate, now)) {
        --m_size;
        work.closed.push_back(std::move(candidate));
      } else {
        connection = std::move(candidate);
      }
    }
    if (!connection) {
      if (m_size >= m_options.max_connections) {
        return;
      }
      ++m_size; // counted while it opens, so that the maximum holds
    }
    work.handouts.push_back({std::move(connection), std::move(m_waiting.front())});
    m_waiting.pop_front();
  }
}

void PoolShared::perform(Work work) {
  for (const auto &request : work.timed_out) {
    request->done(Error::pool_timed_out());
  }
  work.closed.clear();
  for (auto &handout : work.handouts) {
    start(std::move(handout));
  }
}

void PoolShared::start(Handout handout) {
  const bool fresh = handout.connection == nullptr;
  auto connection = fresh ? std::make_shared<Connection>(m_settings->statement_cache_capacity,
                                                         m_options.command_queue_capacity)
                          : std::move(handout.connection);
  // Posting to an idle connection is its ping: a worker that stopped refuses
  // the command, and the connection is replaced.
  if (!connection->post(job(connection, handout.request, fresh))) {
    connection.reset();
    discard(std::move(handout.request));
  }
}

Connection::Command PoolShared::job(std::shared_ptr<Connection> connection,
                                    std::shared_ptr<Request> request, bool open_first) {
  return [pool_ref = weak_from_this(), settings = m_settings, connection = std::move(connection),
          request = std::move(request), open_first](Session &session) mutable {
    if (open_first) {
      if (auto error = session.open(*settings, request->deadline)) {
        connection.reset();
        if (auto pool = pool_ref.lock()) {
          pool->discard(nullptr);
        }
        request->done(std::move(error));
        return;
      }
    } else if (session.handle() == nullptr) {
      connection.reset();
      if (auto pool = pool_ref.lock()) {
        pool->discard(std::move(request));
      } else {
        request->done(Error::worker_crashed());
      }
      return;
    }
    std::optional<Error> error;
    if (request->statement) {
      error = session.run(*request->statement, request->max_rows, request->sink);
    }
    // The connection goes back before the caller hears of the result, so a
    // follow-up request finds it idle.
    if (auto pool = pool_ref.lock()) {
      pool->release(std::move(connection));
    }
    connection.reset();
    request->done(std::move(error));
  };
}

void PoolShared::release(std::shared_ptr<Connection> connection) {
  Work work;
  {
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    if (now - connection->created_at > m_options.max_lifetime) {
      --m_size;
      work.closed.push_back(std::move(connection));
    } else {
      connection->idle_since = now;
      m_idle.push_back(std::move(connection));
    }
    pump(now, work);
  }
  perform(std::move(work));
}

void PoolShared::discard(std::shared_ptr<Request> request) {
  Work work;
  bool waits = false;
  {
    std::lock_guard lock(m_mutex);
    --m_size;
    if (request) {
      m_waiting.push_front(std::move(request));
    }
    pump(Clock::now(), work);
    waits = !m_waiting.empty();
    if (waits) {
      ++m_generation;
    }
  }
  if (waits) {
    m_timer_cv.notify_all();
  }
  perform(std::move(work));
}

void PoolShared::run_timer(std::stop_token stop) {
  std::unique_lock lock(m_mutex);
  while (!stop.stop_requested()) {
    const auto seen = m_generation;
    const auto changed = [&] { return m_generation != seen; };
    if (m_waiting.empty()) {
      m_timer_cv.wait(lock, stop, changed);
      continue;
    }
    const auto now = Clock::now();
    std::vector<std::shared_ptr<Request>> timed_out;
    auto earliest = Clock::time_point::max();
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
      if (now >= (*it)->deadline) {
        timed_out.push_back(std::move(*it));
        it = m_waiting.erase(it);
      } else {
        earliest = std::min(earliest, (*it)->deadline);
        ++it;
      }
    }
    if (!timed_out.empty()) {
      lock.unlock();
      for (const auto &request : timed_out) {
        request->done(Error::pool_timed_out());
      }
      lock.lock();
      continue;
    }
    m_timer_cv.wait_until(lock, stop, earliest, changed);
  }
}

void PoolShared::for_each_idle(const std::function<void(sqlite3 *)> &fn) {
  std::vector<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard lock(m_mutex);
    for (const auto &connection : m_idle) {
      connections.push_back(connection);
    }
  }
  for (const auto &connection : connections) {
    Promise<bool> promise;
    auto ran = promise.get_future();
    if (connection->post([&fn, promise](Session &session) {
          fn(session.handle());
          promise.set_value(true);
        })) {
      (void)ran.get();
    }
  }
}

} // namespace ovrin::db_core::detail
