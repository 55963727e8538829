#pragma once

#include <condition_variable>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace ovrin::db_core {

namespace detail {

// Wakes one waiter that watches several futures at once.
struct Signal {
  std::mutex mutex;
  std::condition_variable cv;
  bool fired = false;

  void fire() {
    {
      std::lock_guard lock(mutex);
      fired = true;
    }
    cv.notify_all();
  }
};

template <typename T> struct SharedState {
  std::mutex mutex;
  std::condition_variable cv;
  std::optional<T> value;
  std::vector<std::shared_ptr<Signal>> listeners;
};

} // namespace detail

template <typename T> class Future;

// The producing end of a Future. Setting a value nobody waits for any more is
// harmless: the value is stored and dropped with the last reference.
// Thread-safe: set_value may run on any thread, once.
template <typename T> class Promise {
public:
  Promise() : m_state(std::make_shared<detail::SharedState<T>>()) {}

  [[nodiscard]] Future<T> get_future() const { return Future<T>(m_state); }

  void set_value(T value) const {
    std::vector<std::shared_ptr<detail::Signal>> listeners;
    {
      std::lock_guard lock(m_state->mutex);
      m_state->value.emplace(std::move(value));
      listeners.swap(m_state->listeners);
    }
    m_state->cv.notify_all();
    for (const auto &signal : listeners) {
      signal->fire();
    }
  }

private:
  std::shared_ptr<detail::SharedState<T>> m_state;
};

// The result of an operation that was started at once and is awaited later.
// Dropping a Future abandons the operation's result; it never blocks.
// A Future is used by one thread at a time; `get` may be called once.
template <typename T> class Future {
public:
  Future() = default;

  [[nodiscard]] bool valid() const noexcept { return m_state != nullptr; }

  [[nodiscard]] bool is_ready() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->value.has_value();
  }

  // Blocks until the value is there and moves it out.
  [[nodiscard]] T get() {
    std::unique_lock lock(m_state->mutex);
    m_state->cv.wait(lock, [&] { return m_state->value.has_value(); });
    T out = std::move(*m_state->value);
    m_state->value.reset();
    return out;
  }

  // Arranges for `signal` to fire when the value arrives (at once when it is
  // there already).
  void notify(const std::shared_ptr<detail::Signal> &signal) const {
    {
      std::lock_guard lock(m_state->mutex);
      if (!m_state->value.has_value()) {
        m_state->listeners.push_back(signal);
        return;
      }
    }
    signal->fire();
  }

private:
  friend class Promise<T>;
  explicit Future(std::shared_ptr<detail::SharedState<T>> state) : m_state(std::move(state)) {}

  std::shared_ptr<detail::SharedState<T>> m_state;
};

template <typename T> [[nodiscard]] Future<T> make_ready_future(T value) {
  Promise<T> promise;
  promise.set_value(std::move(value));
  return promise.get_future();
}

// Joins futures of `std::expected<Ts, E>` that all began already: waits until
// every one has succeeded and returns their values in argument order, or
// returns the first failure observed as soon as it is seen. The futures still
// running are abandoned; their results are dropped when they arrive.
template <typename E, typename... Ts>
[[nodiscard]] std::expected<std::tuple<Ts...>, E>
try_join(Future<std::expected<Ts, E>>... futures) {
  auto signal = std::make_shared<detail::Signal>();
  (futures.notify(signal), ...);
  std::tuple<std::optional<std::expected<Ts, E>>...> results;
  while (true) {
    std::optional<E> failure;
    bool all_done = true;
    const auto poll = [&](auto &future, auto &slot) {
      if (failure) {
        return;
      }
      if (!slot) {
        if (!future.is_ready()) {
          all_done = false;
          return;
        }
        slot.emplace(future.get());
      }
      if (!slot->has_value()) {
        failure.emplace(std::move(slot->error()));
      }
    };
    {
      std::unique_lock lock(signal->mutex);
      signal->fired = false;
    }
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (poll(std::get<I>(std::tie(futures...)), std::get<I>(results)), ...);
    }
    (std::index_sequence_for<Ts...>{});
    if (failure) {
      return std::unexpected(std::move(*failure));
    }
    if (all_done) {
      return std::apply([](auto &...slot) { return std::tuple<Ts...>(std::move(**slot)...); },
                        results);
    }
    std::unique_lock lock(signal->mutex);
    signal->cv.wait(lock, [&] { return signal->fired; });
  }
}

} // namespace ovrin::db_core
