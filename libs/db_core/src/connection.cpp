#include "connection.hpp"

namespace ovrin::db_core::detail {

Connection::Connection(std::size_t cache_capacity, std::size_t queue_capacity)
    : m_queue(std::make_shared<BoundedQueue<Command>>(queue_capacity)) {
  // The worker shares the queue and owns the session, so both outlive this
  // object when the thread ends on its own.
  m_worker = std::jthread([queue = m_queue, cache_capacity] {
    Session session(cache_capacity);
    while (auto command = queue->pop()) {
      (*command)(session);
    }
    session.close();
  });
}

Connection::~Connection() {
  m_queue->close();
  if (m_worker.get_id() == std::this_thread::get_id()) {
    m_worker.detach();
  }
  // Otherwise the jthread joins here, after the worker closed the handle.
}

} // namespace ovrin::db_core::detail
