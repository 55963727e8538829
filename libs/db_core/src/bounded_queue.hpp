#pragma once

#include "ovrin/db_core/wait_word.hpp"

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace ovrin::db_core::detail {

// A first-in first-out queue of at most `capacity` items. `push` waits while
// the queue is full; `pop` waits while it is empty, spinning for `spin` before
// it parks, so that an item pushed soon after is taken without a system call.
// After `close`, pushes are refused and pops drain what is left. The lock is
// held only to move an item; waiting happens on two counters. Thread-safe.
template <typename T> class BoundedQueue {
public:
  explicit BoundedQueue(std::size_t capacity) : m_capacity(capacity) {}

  // False when the queue was closed; the item is dropped then.
  [[nodiscard]] bool push(T item) {
    while (true) {
      const std::uint32_t seen = m_pops.load();
      {
        std::lock_guard lock(m_mutex);
        if (m_closed) {
          return false;
        }
        if (m_items.size() < m_capacity) {
          m_items.push_back(std::move(item));
          // Bumped under the lock: once the item is taken the queue may be
          // gone, so nothing of it is touched after the unlock.
          m_pushes.bump();
          return true;
        }
      }
      m_pops.wait_while(seen, k_worker_spin);
    }
  }

  // The oldest item, or absent once the queue is closed and empty.
  [[nodiscard]] std::optional<T> pop(std::chrono::nanoseconds spin) {
    while (true) {
      const std::uint32_t seen = m_pushes.load();
      {
        std::lock_guard lock(m_mutex);
        if (!m_items.empty()) {
          T item = std::move(m_items.front());
          m_items.pop_front();
          const bool was_full = m_items.size() + 1 == m_capacity;
          if (was_full) {
            m_pops.bump();
          }
          return item;
        }
        if (m_closed) {
          return std::nullopt;
        }
      }
      m_pushes.wait_while(seen, spin);
    }
  }

  void close() {
    {
      std::lock_guard lock(m_mutex);
      m_closed = true;
    }
    m_pushes.bump();
    m_pops.bump();
  }

private:
  const std::size_t m_capacity;
  SpinMutex m_mutex;
  WaitWord m_pushes; // bumped after every push and on close
  WaitWord m_pops;   // bumped when a full queue gets room, and on close
  std::deque<T> m_items;
  bool m_closed = false;
};

} // namespace ovrin::db_core::detail
