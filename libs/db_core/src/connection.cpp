#include "connection.hpp"

#include <cassert>

namespace ovrin::db_core::detail {

Connection::Connection(std::size_t cache_capacity, std::size_t queue_capacity,
                       SessionsShared *shared)
    : m_queue(queue_capacity), m_worker([this, cache_capacity, shared] {
        Session session(cache_capacity, shared);
        // A worker that has just finished a command spins for a moment before
        // it parks, so that a follow-up command starts without a wake-up.
        while (auto command = m_queue.pop(k_worker_spin)) {
          (*command)(session);
        }
        session.close();
      }) {}

Connection::~Connection() {
  assert(m_worker.get_id() != std::this_thread::get_id());
  m_queue.close();
  // The jthread joins here, after the worker closed the handle.
}

} // namespace ovrin::db_core::detail
