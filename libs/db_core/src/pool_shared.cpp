#include "pool_shared.hpp"

#include "ovrin/db_core/future.hpp"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <mutex>
#include <utility>

namespace ovrin::db_core::detail {

namespace {

[[nodiscard]] Error interrupted() {
  return Error::database(SQLITE_INTERRUPT, sqlite3_errstr(SQLITE_INTERRUPT));
}

// Lets every worker close its handle at once, then waits for each: the
// connections close in parallel.
void close_all(std::vector<std::unique_ptr<Connection>> &connections) {
  for (const auto &connection : connections) {
    connection->close_queue();
  }
  connections.clear();
}

} // namespace

PoolShared::PoolShared(ConnectSettings settings, PoolOptions options)
    : m_settings(std::make_shared<const ConnectSettings>(std::move(settings))), m_options(options) {
}

PoolShared::~PoolShared() {
  // The timer ends while the connections close; it is joined before the
  // connections it may have retired are collected.
  m_timer.request_stop(); // no-op when it never started
  Work work;
  {
    std::lock_guard lock(m_mutex);
    m_closing = true;
    // Running statements stop at their next look at the flag.
    m_sessions.closing.store(true);
    std::move(m_waiting.begin(), m_waiting.end(), std::back_inserter(work.timed_out));
    m_waiting.clear();
    for (Connection *connection : m_idle) {
      work.closed.push_back(take(connection));
    }
    m_idle.clear();
    // New connections still waiting for a prepared worker are not opened.
    for (auto &handout : m_awaiting_worker) {
      work.timed_out.push_back(std::move(handout.request));
      --m_size;
    }
    m_awaiting_worker.clear();
    work.prepared.swap(m_prepared);
  }
  // Prepared workers hold no handle and end at once.
  close_all(work.prepared);
  // Requests still waiting when the last handle goes can no longer be served.
  for (const auto &request : work.timed_out) {
    request->done(Error::pool_timed_out());
  }
  close_all(work.closed);
  // Busy connections come back when their (now interrupted) jobs end.
  while (true) {
    std::uint32_t seen = 0;
    {
      std::lock_guard lock(m_mutex);
      if (m_size == 0) {
        break;
      }
      seen = m_returned.load();
    }
    m_returned.wait_while(seen, k_worker_spin);
  }
  if (m_timer.joinable()) {
    m_timer.join();
  }
  // Every worker closes its SQLite handle before its thread is joined here;
  // workers the timer prepared while the pool was closing end with them.
  std::vector<std::unique_ptr<Connection>> rest;
  {
    std::lock_guard lock(m_mutex);
    rest.swap(m_retired);
    std::move(m_prepared.begin(), m_prepared.end(), std::back_inserter(rest));
    m_prepared.clear();
    assert(m_all.empty());
  }
  close_all(rest);
}

void PoolShared::acquire(std::shared_ptr<Request> request) {
  const auto now = Clock::now();
  request->deadline = now + m_options.acquire_timeout;
  Work work;
  {
    std::lock_guard lock(m_mutex);
    m_waiting.push_back(std::move(request));
    pump(now, work);
    // The timer only needs to hear of requests that are left waiting.
    if (!m_waiting.empty()) {
      schedule(m_waiting.back()->deadline);
    }
  }
  perform(std::move(work));
  // The timer has nothing to do before the first connection exists; started
  // here, its thread starts while the first connection's worker opens.
  start_timer();
}

void PoolShared::prepare_workers(std::size_t count) {
  {
    std::lock_guard lock(m_mutex);
    // Connections waiting for a prepared worker are counted in m_size and
    // will take one of those being started.
    const std::size_t unclaimed =
        m_prepared.size() + m_to_prepare + m_preparing - m_awaiting_worker.size();
    const std::size_t planned = m_size + unclaimed;
    const std::size_t room =
        m_options.max_connections - std::min(m_options.max_connections, planned);
    if (m_closing || count == 0 || room == 0) {
      return;
    }
    // The timer thread starts them, so that the caller goes on at once.
    m_to_prepare += std::min(count, room);
    m_timer_cv.notify_one();
  }
  start_timer();
}

void PoolShared::start_timer() {
  std::call_once(m_timer_started, [this] {
    m_timer = std::jthread([this](std::stop_token stop) { run_timer(std::move(stop)); });
  });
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

std::size_t PoolShared::prepared_count() const {
  std::lock_guard lock(m_mutex);
  return m_prepared.size();
}

Clock::time_point PoolShared::expiry(const Connection &connection) const {
  return std::min(connection.idle_since + m_options.idle_timeout,
                  connection.created_at + m_options.max_lifetime);
}

bool PoolShared::expired(const Connection &connection, Clock::time_point now) const {
  return now > expiry(connection);
}

void PoolShared::schedule(Clock::time_point when) {
  if (when < m_timer_wake) {
    m_timer_wake = when;
    m_timer_cv.notify_one();
  }
}

std::unique_ptr<Connection> PoolShared::take(Connection *connection) {
  const auto it = std::find_if(m_all.begin(), m_all.end(),
                               [&](const auto &owned) { return owned.get() == connection; });
  assert(it != m_all.end());
  auto owned = std::move(*it);
  m_all.erase(it);
  --m_size;
  if (m_closing) {
    m_returned.bump();
  }
  return owned;
}

void PoolShared::retire(Connection *connection) {
  connection->close_queue();
  m_retired.push_back(take(connection));
  if (!m_closing) {
    schedule(Clock::now());
  }
}

void PoolShared::pump(Clock::time_point now, Work &work) {
  while (!m_waiting.empty()) {
    if (m_waiting.front()->abandoned()) {
      work.dropped.push_back(std::move(m_waiting.front()));
      m_waiting.pop_front();
      continue;
    }
    if (now >= m_waiting.front()->deadline) {
      work.timed_out.push_back(std::move(m_waiting.front()));
      m_waiting.pop_front();
      continue;
    }
    // The connection used last comes first: its worker may still be awake
    // and its pages in its cache; the others can reach their idle time-out.
    Connection *connection = nullptr;
    while (!m_idle.empty() && connection == nullptr) {
      Connection *candidate = m_idle.back();
      m_idle.pop_back();
      if (expired(*candidate, now)) {
        work.closed.push_back(take(candidate));
      } else {
        connection = candidate;
      }
    }
    if (connection == nullptr) {
      if (m_size >= m_options.max_connections) {
        return;
      }
      ++m_size; // counted while it opens, so that the maximum holds
    }
    work.handouts.push_back({connection, std::move(m_waiting.front())});
    m_waiting.pop_front();
  }
}

void PoolShared::perform(Work work) {
  for (const auto &request : work.dropped) {
    request->done(interrupted());
  }
  for (const auto &request : work.timed_out) {
    request->done(Error::pool_timed_out());
  }
  close_all(work.closed);
  for (auto &handout : work.handouts) {
    start(std::move(handout));
  }
}

void PoolShared::start(Handout handout) {
  Connection *connection = handout.connection;
  if (connection != nullptr) {
    // An idle connection's worker that stopped refuses the command: its ping
    // failed, and the connection is replaced.
    if (!connection->post(job(connection, handout.request, false))) {
      discard(connection, std::move(handout.request));
    }
    return;
  }
  std::unique_ptr<Connection> worker;
  {
    std::lock_guard lock(m_mutex);
    if (!m_prepared.empty()) {
      worker = std::move(m_prepared.back());
      m_prepared.pop_back();
    } else if (!m_closing && m_to_prepare + m_preparing > m_awaiting_worker.size()) {
      // A worker is being started for it: a thread started here as well
      // would come no sooner (thread starts are slow and serialised in the
      // kernel) and leave one of them unused.
      m_awaiting_worker.push_back(std::move(handout));
      return;
    }
  }
  if (!worker) {
    worker = std::make_unique<Connection>(m_settings->statement_cache_capacity,
                                          m_options.command_queue_capacity, &m_sessions);
  }
  launch(std::move(handout), std::move(worker));
}

void PoolShared::launch(Handout handout, std::unique_ptr<Connection> worker) {
  Connection *connection = worker.get();
  {
    std::lock_guard lock(m_mutex);
    // A prepared worker may have waited: the connection's age counts from here.
    connection->created_at = connection->idle_since = Clock::now();
    m_all.push_back(std::move(worker));
  }
  if (!connection->post(job(connection, handout.request, true))) {
    discard(connection, std::move(handout.request));
  }
}

Connection::Command PoolShared::job(Connection *connection, std::shared_ptr<Request> request,
                                    bool open_first) {
  return [this, connection, request = std::move(request), open_first](Session &session) {
    if (open_first) {
      if (auto error = session.open(*m_settings, request->deadline)) {
        discard(connection, nullptr);
        request->done(std::move(error));
        return;
      }
    } else if (session.handle() == nullptr) {
      // The ping: a connection whose handle is gone is replaced, and the
      // request goes to a fresh one.
      discard(connection, request);
      return;
    }
    std::optional<Error> error;
    if (request->abandoned()) {
      error = interrupted();
    } else if (request->statement) {
      session.watch(request->stop.get());
      error = session.run(*request->statement, request->max_rows, request->sink);
      session.watch(nullptr);
    }
    // The connection goes back before the caller hears of the result, so a
    // follow-up request finds it idle.
    release(connection);
    request->done(std::move(error));
  };
}

void PoolShared::release(Connection *connection) {
  Work work;
  {
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    if (m_closing || now - connection->created_at > m_options.max_lifetime) {
      retire(connection);
    } else {
      connection->idle_since = now;
      m_idle.push_back(connection);
      schedule(expiry(*connection) + std::chrono::microseconds(1));
    }
    pump(now, work);
  }
  perform(std::move(work));
}

void PoolShared::discard(Connection *connection, std::shared_ptr<Request> request) {
  Work work;
  {
    std::lock_guard lock(m_mutex);
    retire(connection);
    if (request) {
      m_waiting.push_front(std::move(request));
    }
    pump(Clock::now(), work);
    if (!m_waiting.empty()) {
      schedule(m_waiting.front()->deadline);
    }
  }
  perform(std::move(work));
}

void PoolShared::run_timer(std::stop_token stop) {
  std::unique_lock lock(m_mutex);
  while (!stop.stop_requested()) {
    if (m_to_prepare > 0) {
      // One at a time, each handed on as soon as it runs: to a new
      // connection waiting for it, or kept for the next one.
      --m_to_prepare;
      ++m_preparing;
      lock.unlock();
      auto worker = std::make_unique<Connection>(m_settings->statement_cache_capacity,
                                                 m_options.command_queue_capacity, &m_sessions);
      lock.lock();
      --m_preparing;
      if (m_awaiting_worker.empty()) {
        m_prepared.push_back(std::move(worker));
        continue;
      }
      Handout handout = std::move(m_awaiting_worker.front());
      m_awaiting_worker.pop_front();
      lock.unlock();
      launch(std::move(handout), std::move(worker));
      lock.lock();
      continue;
    }
    const auto now = Clock::now();
    Work work;
    auto next = Clock::time_point::max();
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
      if (now >= (*it)->deadline) {
        work.timed_out.push_back(std::move(*it));
        it = m_waiting.erase(it);
      } else {
        next = std::min(next, (*it)->deadline);
        ++it;
      }
    }
    for (auto it = m_idle.begin(); it != m_idle.end();) {
      if (expired(**it, now)) {
        work.closed.push_back(take(*it));
        it = m_idle.erase(it);
      } else {
        next = std::min(next, expiry(**it) + std::chrono::microseconds(1));
        ++it;
      }
    }
    std::move(m_retired.begin(), m_retired.end(), std::back_inserter(work.closed));
    m_retired.clear();
    m_timer_wake = next;
    if (!work.timed_out.empty() || !work.closed.empty()) {
      lock.unlock();
      for (const auto &request : work.timed_out) {
        request->done(Error::pool_timed_out());
      }
      close_all(work.closed); // waits for each worker to close its handle
      lock.lock();
      continue;
    }
    const auto rescheduled = [&] { return m_timer_wake != next || m_to_prepare > 0; };
    if (next == Clock::time_point::max()) {
      m_timer_cv.wait(lock, stop, rescheduled);
    } else {
      m_timer_cv.wait_until(lock, stop, next, rescheduled);
    }
  }
}

void PoolShared::for_each_idle(const std::function<void(Session &)> &fn) {
  std::vector<Connection *> connections;
  {
    std::lock_guard lock(m_mutex);
    connections.assign(m_idle.begin(), m_idle.end());
  }
  for (Connection *connection : connections) {
    Promise<bool> promise;
    auto ran = promise.get_future();
    if (connection->post([&fn, promise](Session &session) {
          fn(session);
          promise.set_value(true);
        })) {
      (void)ran.get();
    }
  }
}

void PoolShared::for_each_idle(const std::function<void(sqlite3 *)> &fn) {
  for_each_idle([&fn](Session &session) { fn(session.handle()); });
}

void PoolShared::stop_idle_workers() {
  std::lock_guard lock(m_mutex);
  for (Connection *connection : m_idle) {
    connection->close_queue();
  }
}

} // namespace ovrin::db_core::detail
