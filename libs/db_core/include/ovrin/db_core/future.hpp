#pragma once

#include "ovrin/db_core/wait_word.hpp"

#include <atomic>
#include <concepts>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <type_traits>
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

  // The value when it is there (moved out, as by `get`), else absent without
  // waiting. Once it has given the value, the Future is used up.
  [[nodiscard]] std::optional<T> poll() {
    if (!is_ready()) {
      return std::nullopt;
    }
    return get();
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

// A member of a join: an operation that began already and is watched
// without blocking. `notify(signal)`, called once before the first poll,
// arranges for `signal` to be bumped when the member may have progressed;
// `poll()` gives its `std::expected` result once it is there and absent
// before, and neither is called again after it gave one.
// Future<std::expected<T, E>> is one; a Join of members is one too.
template <typename M>
concept JoinMember = requires(M &member, const std::shared_ptr<detail::Signal> &signal) {
  member.notify(signal);
  typename std::remove_cvref_t<decltype(*member.poll())>::error_type;
};

// The result a member's poll gives once it is there: a std::expected.
template <typename M>
using member_result_t = typename decltype(std::declval<M &>().poll())::value_type;

// Members whose results share one error type, watched as one member: it has
// succeeded once every member has (its value holds theirs in member order),
// and it has failed as soon as one member's failure is seen. Members still
// running are dropped with the Join: a Future member is abandoned then (its
// operation is told to stop, and its result, a failure too, is dropped when
// it arrives). Used by one thread at a time.
template <JoinMember... Members> class Join {
public:
  using Failure =
      typename member_result_t<std::tuple_element_t<0, std::tuple<Members...>>>::error_type;
  using Values = std::tuple<typename member_result_t<Members>::value_type...>;
  static_assert((std::is_same_v<typename member_result_t<Members>::error_type, Failure> && ...),
                "the members of a join share one error type");

  explicit Join(Members... members) : m_members(std::move(members)...) {}

  void notify(const std::shared_ptr<detail::Signal> &signal) {
    std::apply([&](auto &...member) { (member.notify(signal), ...); }, m_members);
  }

  // Polls the members that have no result yet, in member order: the first
  // failure among them, or every value once all have succeeded; absent while
  // members are still running and none has failed.
  [[nodiscard]] std::optional<std::expected<Values, Failure>> poll() {
    std::optional<Failure> failure;
    bool all_done = true;
    const auto poll_one = [&](auto &member, auto &slot) {
      if (failure || slot) {
        return;
      }
      auto result = member.poll();
      if (!result) {
        all_done = false;
      } else if (!result->has_value()) {
        failure.emplace(std::move(result->error()));
      } else {
        slot.emplace(std::move(**result));
      }
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (poll_one(std::get<I>(m_members), std::get<I>(m_values)), ...);
    }
    (std::index_sequence_for<Members...>{});
    if (failure) {
      return std::unexpected(std::move(*failure));
    }
    if (!all_done) {
      return std::nullopt;
    }
    return std::apply([](auto &...slot) { return Values(std::move(*slot)...); }, m_values);
  }

private:
  std::tuple<Members...> m_members;
  std::tuple<std::optional<typename member_result_t<Members>::value_type>...> m_values;
};

// A member whose failure is turned into another error type by `convert` as
// it arrives (its value passes unchanged), so that it can join members of
// that type.
template <JoinMember Member, typename Convert> class ConvertError {
public:
  using Value = typename member_result_t<Member>::value_type;
  using Failure = std::invoke_result_t<Convert &, typename member_result_t<Member>::error_type>;

  ConvertError(Member member, Convert convert)
      : m_member(std::move(member)), m_convert(std::move(convert)) {}

  void notify(const std::shared_ptr<detail::Signal> &signal) { m_member.notify(signal); }

  [[nodiscard]] std::optional<std::expected<Value, Failure>> poll() {
    auto result = m_member.poll();
    if (!result) {
      return std::nullopt;
    }
    if (!result->has_value()) {
      return std::expected<Value, Failure>(std::unexpect, m_convert(std::move(result->error())));
    }
    return std::expected<Value, Failure>(std::move(**result));
  }

private:
  Member m_member;
  Convert m_convert;
};

// Blocks until `member` has its result and returns it: spins briefly after
// each look, then parks until the member may have progressed.
template <JoinMember Member> [[nodiscard]] member_result_t<Member> wait_for(Member &member) {
  auto signal = std::make_shared<detail::Signal>();
  member.notify(signal);
  while (true) {
    const std::uint32_t seen = signal->arrivals.load();
    if (auto result = member.poll()) {
      return std::move(*result);
    }
    signal->arrivals.wait_while(seen, detail::k_result_spin);
  }
}

// Joins members that all began already (futures of `std::expected<Ts, E>`,
// or other members): waits until every one has succeeded and returns their
// values in argument order, or returns the first failure observed as soon as
// it is seen. The members still running are dropped (see Join).
template <JoinMember... Members>
[[nodiscard]] std::expected<typename Join<Members...>::Values, typename Join<Members...>::Failure>
try_join(Members... members) {
  Join<Members...> joined(std::move(members)...);
  return wait_for(joined);
}

} // namespace ovrin::db_core
