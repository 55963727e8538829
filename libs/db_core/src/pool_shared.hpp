#pragma once

#include "connection.hpp"
#include "ovrin/db_core/pool.hpp"
#include "ovrin/db_core/wait_word.hpp"
#include "pool_options.hpp"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ovrin::db_core::detail {

// One request for a connection: the statement to run on it (absent when the
// connection is only to be opened and returned), where its rows and its end
// go, and the flag that tells it to stop (may be null).
struct Request {
  std::optional<Statement> statement;
  std::size_t max_rows = 0;
  Pool::RowSink sink;
  Pool::Done done;
  Clock::time_point deadline;
  StopFlag stop;

  [[nodiscard]] bool abandoned() const noexcept {
    return stop != nullptr && stop->load(std::memory_order_relaxed);
  }
};

// The state behind every copy of a Pool: every connection, the idle ones, the
// number of connections open or opening, and the requests waiting in arrival
// order. A request is served by an idle connection (whose worker pings it as
// the first step of the request's job), by a new connection while fewer than
// the maximum exist, or else waits until a connection comes back or its
// deadline passes. Connections go back when their worker has finished the
// job; one past its lifetime is closed instead. A timer thread fails waiting
// requests at their deadline and closes idle connections past the idle
// time-out or the lifetime, with or without traffic; it starts with the first
// request, and also starts any worker threads prepared ahead for connections
// not yet opened. Destroying the pool
// stops every running statement and waits until every worker has closed its
// connection and ended; it must not happen on a worker. Thread-safe.
class PoolShared {
public:
  PoolShared(ConnectSettings settings, PoolOptions options);
  ~PoolShared();
  PoolShared(const PoolShared &) = delete;
  PoolShared &operator=(const PoolShared &) = delete;

  // Queues `request` and serves it as soon as a connection is free. Its
  // `done` is called exactly once, on whichever thread finishes it.
  void acquire(std::shared_ptr<Request> request);

  // Has the timer thread start the worker threads of up to `count`
  // connections that the pool may open later (never more than the maximum
  // allows beside those open or opening) and returns at once; a new
  // connection takes one of them instead of starting its own, and waits for
  // one when all are still being started. Opens nothing; the threads end
  // with the pool.
  void prepare_workers(std::size_t count);

  // Connections open or being opened.
  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] std::size_t idle_count() const;
  [[nodiscard]] std::size_t waiting_count() const;
  // Prepared workers not yet taken by a connection.
  [[nodiscard]] std::size_t prepared_count() const;

  // For tests: runs `fn` on the worker of each idle connection in turn and
  // waits for it.
  void for_each_idle(const std::function<void(Session &)> &fn);
  void for_each_idle(const std::function<void(sqlite3 *)> &fn);
  // For tests: ends the worker of every idle connection, so that posting to
  // it fails.
  void stop_idle_workers();

private:
  struct Handout {
    Connection *connection; // null: open a new one
    std::shared_ptr<Request> request;
  };
  struct Work {
    std::vector<Handout> handouts;
    std::vector<std::shared_ptr<Request>> timed_out;
    std::vector<std::shared_ptr<Request>> dropped;
    std::vector<std::unique_ptr<Connection>> closed;
    std::vector<std::unique_ptr<Connection>> prepared;
  };

  // Matches waiting requests with idle or new connections; the lock is held.
  void pump(Clock::time_point now, Work &work);
  // Carries out `work` with the lock released.
  void perform(Work work);
  void start(Handout handout);
  // Puts a new connection on `worker` and hands it the request.
  void launch(Handout handout, std::unique_ptr<Connection> worker);
  [[nodiscard]] Connection::Command job(Connection *connection, std::shared_ptr<Request> request,
                                        bool open_first);
  // A job's connection comes back from its worker.
  void release(Connection *connection);
  // A connection failed to open or to answer its ping: it is closed, and
  // `request` goes back to the head of the queue when given.
  void discard(Connection *connection, std::shared_ptr<Request> request);
  // Takes `connection` out of the pool; its worker ends on its own and the
  // timer (or the destructor) waits for it. The lock is held.
  void retire(Connection *connection);
  // Takes `connection` out of the pool for closing by the caller. The lock is held.
  [[nodiscard]] std::unique_ptr<Connection> take(Connection *connection);
  [[nodiscard]] Clock::time_point expiry(const Connection &connection) const;
  [[nodiscard]] bool expired(const Connection &connection, Clock::time_point now) const;
  // Makes the timer wake at `when` at the latest. The lock is held.
  void schedule(Clock::time_point when);
  void start_timer();
  void run_timer(std::stop_token stop);

  const std::shared_ptr<const ConnectSettings> m_settings;
  const PoolOptions m_options;

  mutable SpinMutex m_mutex;
  std::condition_variable_any m_timer_cv;
  std::vector<std::unique_ptr<Connection>> m_all;      // open or opening, idle or busy
  std::vector<std::unique_ptr<Connection>> m_retired;  // ending on their own
  std::deque<Connection *> m_idle;                     // most recently used last
  std::vector<std::unique_ptr<Connection>> m_prepared; // running workers, no connection yet
  std::size_t m_to_prepare = 0;                        // workers the timer is to start
  std::size_t m_preparing = 0;                         // workers the timer is starting
  std::deque<Handout> m_awaiting_worker; // new connections waiting for a prepared worker
  std::deque<std::shared_ptr<Request>> m_waiting;
  std::size_t m_size = 0;
  bool m_closing = false;
  Clock::time_point m_timer_wake = Clock::time_point::max();
  SessionsShared m_sessions; // the stop flag and close lock of every session
  WaitWord m_returned;       // bumped when a connection leaves while closing

  std::once_flag m_timer_started;
  std::jthread m_timer; // last: started by the first acquire, after everything it uses
};

} // namespace ovrin::db_core::detail
