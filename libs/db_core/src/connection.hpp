#pragma once

#include "bounded_queue.hpp"
#include "pool_options.hpp"
#include "session.hpp"

#include <functional>
#include <memory>
#include <thread>

namespace ovrin::db_core::detail {

// One pooled connection: a worker thread that owns the connection's Session
// and runs the commands posted to it, in order, through a bounded queue.
// Destroying a Connection lets the worker finish the commands already queued,
// close the SQLite handle and end; when that happens on the worker itself (a
// job released the last reference), the thread is left to end on its own.
// `post` is thread-safe; the time fields are guarded by the owning pool.
class Connection {
public:
  using Command = std::function<void(Session &)>;

  Connection(std::size_t cache_capacity, std::size_t queue_capacity);
  ~Connection();
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  // Queues `command` for the worker, waiting while the queue is full; false
  // when the worker has stopped taking commands.
  [[nodiscard]] bool post(Command command) { return m_queue->push(std::move(command)); }

  const Clock::time_point created_at = Clock::now();
  Clock::time_point idle_since = created_at;

private:
  std::shared_ptr<BoundedQueue<Command>> m_queue;
  std::jthread m_worker;
};

} // namespace ovrin::db_core::detail
