#pragma once

#include "ovrin/db_core/wait_word.hpp"

#include <atomic>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

namespace ovrin::db_core {

// Set once the caller no longer wants an operation's result: the operation
// may stop early then. Shared between the waiting and the working side.
using StopFlag = std::shared_ptr<const std::atomic<bool>>;

namespace detail {

// Wakes one waiter that watches several futures at once: every arrival bumps
// the word.
struct Signal {
  WaitWord arrivals;
};

template <typename T> struct SharedState {
  WaitWord ready; // 0 until the value is there, then 1
  std::optional<T> value;
  // Set when every Future was dropped before taking the value.
  std::atomic<bool> abandoned{false};
  SpinMutex listener_mutex;
  bool listener_fired = false;
  std::shared_ptr<Signal> listener;
};

} // namespace detail

template <typename T> class Future;

// The producing end of a Future. Setting a value nobody waits for any more is
// harmless: the value is stored and dropped with the last reference.
// Thread-safe: set_value may run on any thread, once.
template <typename T> class Promise {
public:
  Promise() : m_state(std::make_shared<detail::SharedState<T>>()) {}

  // The waiting end; call it once.
  [[nodiscard]] Future<T> get_future() const { return Future<T>(m_state); }

  // Becomes true once the Future was dropped without taking the value.
  [[nodiscard]] StopFlag stop_flag() const { return StopFlag(m_state, &m_state->abandoned); }

  void set_value(T value) const {
    m_state->value.emplace(std::move(value));
    m_state->ready.store(1);
    std::shared_ptr<detail::Signal> listener;
    {
      std::lock_guard lock(m_state->listener_mutex);
      m_state->listener_fired = true;
      listener.swap(m_state->listener);
    }
    if (listener) {
      listener->arrivals.bump();
    }
  }

private:
  std::shared_ptr<detail::SharedState<T>> m_state;
};

// The result of an operation that was started at once and is awaited later.
// Dropping a Future before taking its value abandons the operation: it is
// told to stop (its Promise's stop flag is set) and its result is dropped.
// Dropping never blocks. A Future is used by one thread at a time; `get` may
// be called once.
template <typename T> class Future {
public:
  Future() = default;
  Future(Future &&other) noexcept : m_state(std::move(other.m_state)) {}
  Future &operator=(Future &&other) noexcept {
    if (this != &other) {
      abandon();
      m_state = std::move(other.m_state);
    }
    return *this;
  }
  Future(const Future &) = delete;
  Future &operator=(const Future &) = delete;
  ~Future() { abandon(); }

  [[nodiscard]] bool valid() const noexcept { return m_state != nullptr; }

  [[nodiscard]] bool is_ready() const { return m_state->ready.load() == 1; }

  // Blocks until the value is there and moves it out: spins briefly, then
  // parks.
  [[nodiscard]] T get() {
    while (m_state->ready.load() == 0) {
      m_state->ready.wait_while(0, detail::k_result_spin);
    }
    T out = std::move(*m_state->value);
    m_state->value.reset();
    m_state.reset();
    return out;
  }

  // Arranges for `signal` to be bumped when the value arrives (at once when
  // it is there already).
  void notify(const std::shared_ptr<detail::Signal> &signal) const {
    {
      std::lock_guard lock(m_state->listener_mutex);
      if (!m_state->listener_fired) {
        m_state->listener = signal;
        return;
      }
    }
    signal->arrivals.bump();
  }

private:
  friend class Promise<T>;
  explicit Future(std::shared_ptr<detail::SharedState<T>> state) : m_state(std::move(state)) {}

  void abandon() noexcept {
    if (m_state) {
      m_state->abandoned.store(true, std::memory_order_relaxed);
      m_state.reset();
    }
  }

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
// running are abandoned: they are told to stop, and their results (their
// failures too) are dropped when they arrive.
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
    const std::uint32_t seen = signal->arrivals.load();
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
    signal->arrivals.wait_while(seen, detail::k_result_spin);
  }
}

} // namespace ovrin::db_core
