#pragma once

#include "connection.hpp"
#include "ovrin/db_core/pool.hpp"
#include "pool_options.hpp"

#include <sqlite3.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ovrin::db_core::detail {

// One request for a connection: the statement to run on it (absent when the
// connection is only to be opened and returned) and where its rows and its
// end go.
struct Request {
  std::optional<Statement> statement;
  std::size_t max_rows = 0;
  Pool::RowSink sink;
  Pool::Done done;
  Clock::time_point deadline;
};

// The state behind every copy of a Pool: idle connections, the number of
// connections open or opening, and the requests waiting in arrival order.
// A request is served by an idle connection (after a ping through its
// worker), by a new connection while fewer than the maximum exist, or else
// waits until a connection comes back or its deadline passes (a timer thread
// fails it then). Connections go back when their worker has finished the
// job; the idle and lifetime limits are checked as they come and go.
// Thread-safe.
class PoolShared : public std::enable_shared_from_this<PoolShared> {
public:
  PoolShared(ConnectSettings settings, PoolOptions options);
  ~PoolShared();
  PoolShared(const PoolShared &) = delete;
  PoolShared &operator=(const PoolShared &) = delete;

  // Queues `request` and serves it as soon as a connection is free. Its
  // `done` is called exactly once, on whichever thread finishes it.
  void acquire(std::shared_ptr<Request> request);

  // Connections open or being opened.
  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] std::size_t idle_count() const;
  [[nodiscard]] std::size_t waiting_count() const;

  // For tests: runs `fn` on the worker of each idle connection in turn and
  // waits for it.
  void for_each_idle(const std::function<void(sqlite3 *)> &fn);

private:
  struct Handout {
    std::shared_ptr<Connection> connection; // null: open a new one
    std::shared_ptr<Request> request;
  };
  struct Work {
    std::vector<Handout> handouts;
    std::vector<std::shared_ptr<Request>> timed_out;
    std::vector<std::shared_ptr<Connection>> closed;
  };

  // Matches waiting requests with idle or new connections; the lock is held.
  void pump(Clock::time_point now, Work &work);
  // Carries out `work` with the lock released.
  void perform(Work work);
  void start(Handout handout);
  [[nodiscard]] Connection::Command job(std::shared_ptr<Connection> connection,
                                        std::shared_ptr<Request> request, bool open_first);
  // A job's connection comes back from its worker.
  void release(std::shared_ptr<Connection> connection);
  // A connection failed to open or to answer its ping; `request` goes back
  // to the head of the queue when given.
  void discard(std::shared_ptr<Request> request);
  [[nodiscard]] bool expired(const Connection &connection, Clock::time_point now) const;
  void run_timer(std::stop_token stop);

  const std::shared_ptr<const ConnectSettings> m_settings;
  const PoolOptions m_options;

  mutable std::mutex m_mutex;
  std::condition_variable_any m_timer_cv;
  std::deque<std::shared_ptr<Connection>> m_idle;
  std::deque<std::shared_ptr<Request>> m_waiting;
  std::size_t m_size = 0;
  std::uint64_t m_generation = 0;

  std::jthread m_timer; // last: started after everything it uses
};

} // namespace ovrin::db_core::detail
