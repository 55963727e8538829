#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace ovrin::db_change {

namespace detail {

template <typename T> struct ReceiverQueue {
  std::mutex mutex;
  std::deque<T> items;
  std::size_t lagged = 0;
};

template <typename T> struct Channel {
  explicit Channel(std::size_t cap) : capacity(cap) {}
  const std::size_t capacity;
  std::mutex mutex;
  std::vector<std::weak_ptr<ReceiverQueue<T>>> receivers;
};

} // namespace detail

// The receiving end of a broadcast channel: holds up to the channel's
// capacity of messages; when a sender outruns it, the oldest are dropped and
// counted as lagged. Used by one thread at a time.
template <typename T> class Receiver {
public:
  // The oldest message not yet taken, or absent when none is waiting.
  [[nodiscard]] std::optional<T> try_recv() {
    std::lock_guard lock(m_queue->mutex);
    if (m_queue->items.empty()) {
      return std::nullopt;
    }
    T out = std::move(m_queue->items.front());
    m_queue->items.pop_front();
    return out;
  }

  // How many messages were dropped because this receiver fell behind.
  [[nodiscard]] std::size_t lagged() const {
    std::lock_guard lock(m_queue->mutex);
    return m_queue->lagged;
  }

private:
  template <typename U> friend class Sender;
  explicit Receiver(std::shared_ptr<detail::ReceiverQueue<T>> queue) : m_queue(std::move(queue)) {}

  std::shared_ptr<detail::ReceiverQueue<T>> m_queue;
};

// A sending end of a broadcast channel: every message goes to each receiver
// alive at the time of sending. Copies share the channel, which lives as long
// as any end. Thread-safe.
template <typename T> class Sender {
public:
  explicit Sender(std::size_t capacity)
      : m_channel(std::make_shared<detail::Channel<T>>(capacity)) {}

  // Sends a copy of `message` to every receiver; returns false when there is
  // none, in which case the message is dropped.
  bool send(const T &message) const {
    std::vector<std::shared_ptr<detail::ReceiverQueue<T>>> live;
    {
      std::lock_guard lock(m_channel->mutex);
      auto &receivers = m_channel->receivers;
      for (auto it = receivers.begin(); it != receivers.end();) {
        if (auto queue = it->lock()) {
          live.push_back(std::move(queue));
          ++it;
        } else {
          it = receivers.erase(it);
        }
      }
    }
    for (const auto &queue : live) {
      std::lock_guard lock(queue->mutex);
      if (queue->items.size() == m_channel->capacity) {
        queue->items.pop_front();
        ++queue->lagged;
      }
      queue->items.push_back(message);
    }
    return !live.empty();
  }

  // A new receiver that gets the messages sent from now on.
  [[nodiscard]] Receiver<T> subscribe() const {
    auto queue = std::make_shared<detail::ReceiverQueue<T>>();
    std::lock_guard lock(m_channel->mutex);
    m_channel->receivers.push_back(queue);
    return Receiver<T>(std::move(queue));
  }

  [[nodiscard]] std::size_t capacity() const noexcept { return m_channel->capacity; }

private:
  std::shared_ptr<detail::Channel<T>> m_channel;
};

} // namespace ovrin::db_change
