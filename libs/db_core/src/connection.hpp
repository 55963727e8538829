#pragma once

#include "bounded_queue.hpp"
#include "pool_options.hpp"
#include "session.hpp"
#include "worker_thread.hpp"

#include <atomic>
#include <functional>

namespace ovrin::db_core::detail {

// One pooled connection: a worker thread that owns the connection's Session
// and runs the commands posted to it, in order, through a bounded queue.
// After `close_queue` the worker finishes the commands already queued, closes
// the SQLite handle and ends. Destroying a Connection closes the queue and
// waits for the worker to end, so it must not happen on the worker itself.
// `post` and `close_queue` are thread-safe; the time fields are guarded by the
// owning pool.
class Connection {
public:
  using Command = std::function<void(Session &)>;

  // `shared` (may be null) is handed to the session: see Session.
  Connection(std::size_t cache_capacity, std::size_t queue_capacity, SessionsShared *shared);
  ~Connection();
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  // Queues `command` for the worker, waiting while the queue is full; false
  // when the worker has stopped taking commands.
  [[nodiscard]] bool post(Command command) { return m_queue.push(std::move(command)); }

  // Lets the worker end once the commands already queued have run.
  void close_queue() { m_queue.close(); }

  Clock::time_point created_at = Clock::now();
  Clock::time_point idle_since = created_at;

private:
  // The worker's body: runs the queued commands, then closes the handle.
  void serve(std::size_t cache_capacity, SessionsShared *shared);

  BoundedQueue<Command> m_queue;
  WorkerThread m_worker; // last: started after the queue exists
};

} // namespace ovrin::db_core::detail
