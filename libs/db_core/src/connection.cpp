#include "connection.hpp"

#include "ovrin/heap_release/heap_release.hpp"

#include <cassert>
#include <cstdlib>

namespace ovrin::db_core::detail {

Connection::Connection(std::size_t cache_capacity, std::size_t queue_capacity,
                       SessionsShared *shared)
    : m_queue(queue_capacity),
      m_worker([this, cache_capacity, shared] { serve(cache_capacity, shared); },
               k_worker_stack_size) {}

void Connection::serve(std::size_t cache_capacity, SessionsShared *shared) {
  // The thread's first allocation gives it its own allocator arena (a fresh
  // heap is mapped and protected, which stalls every thread of the process
  // for a moment). Made here, it happens while a prepared worker still waits
  // for its first command rather than inside the command.
  void *volatile first = std::malloc(1);
  std::free(first);
  Session session(cache_capacity, shared);
  // A worker that has just finished a command spins for a moment before it
  // parks, so that a follow-up command starts without a wake-up.
  while (auto command = m_queue.pop(k_worker_spin)) {
    // What a command leaves free in this thread's arena can be given back.
    heap_release::track_thread_heap();
    (*command)(session);
  }
  session.close();
}

Connection::~Connection() {
  assert(!m_worker.is_current());
  m_queue.close();
  // The worker thread is joined here, after it closed the handle.
}

} // namespace ovrin::db_core::detail
