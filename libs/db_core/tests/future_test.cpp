/*
 * Tests try_join, Join and ConvertError on Promise and Future pairs whose values arrive from other
 * threads after set delays. Each test makes promises, schedules their values with `later`, joins
 * their futures and checks one of two results: the tuple of values in argument order, or the
 * message of the first failure seen. Each std::jthread vector joins its setter threads when it
 * goes out of scope. Nested joins and converted members are checked the same way, and the stop
 * flags of the promises show which members were told to stop.
 */
#include "ovrin/db_core/error.hpp"
#include "ovrin/db_core/future.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace ovrin::db_core {
namespace {

using namespace std::chrono_literals;
using IntResult = std::expected<int, Error>;
using TextResult = std::expected<std::string, Error>;

// Sets the promise's value from another thread after `delay`.
template <typename T>
void later(std::vector<std::jthread> &threads, Promise<T> promise, std::chrono::milliseconds delay,
           T value) {
  // The lambda keeps its own copy of the promise, so the value can be set after `later` has
  // returned. It is mutable so that the captured value can be moved out.
  threads.emplace_back([promise, delay, value = std::move(value)]() mutable {
    std::this_thread::sleep_for(delay);
    promise.set_value(std::move(value));
  });
}

// Error::configuration gives messages of the form "error with configuration: <what>", as the
// expected strings below show.
[[nodiscard]] IntResult failed(const std::string &what) {
  return std::unexpected(Error::configuration(what));
}

// `slow` is set after `fast`, yet the tuple still follows argument order, and the third member is
// ready at once. The result is (1, "two", 3).
TEST(TryJoin, GivesEveryValueInArgumentOrder) {
  std::vector<std::jthread> threads;
  Promise<IntResult> slow;
  Promise<TextResult> fast;
  later(threads, slow, 30ms, IntResult(1));
  later(threads, fast, 1ms, TextResult("two"));
  auto joined = try_join(slow.get_future(), fast.get_future(), make_ready_future(IntResult(3)));
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(*joined, std::make_tuple(1, std::string("two"), 3));
}

TEST(TryJoin, TheFirstFailureObservedEndsTheWait) {
  struct Case {
    const char *name;
    std::chrono::milliseconds first_delay;
    IntResult first;
    std::chrono::milliseconds second_delay;
    IntResult second;
    std::string error;
  };
  // "First" means first in time. In the first case the second argument fails at 5 ms, before the
  // first argument at 200 ms, so its message wins. In the third case the success at 1 ms does not
  // end the wait, and the failure at 20 ms does.
  const Case cases[] = {
      {"a later argument fails first", 200ms, failed("first"), 5ms, failed("second"),
       "error with configuration: second"},
      {"an earlier argument fails first", 5ms, failed("first"), 200ms, failed("second"),
       "error with configuration: first"},
      {"one success, one failure", 1ms, IntResult(1), 20ms, failed("second"),
       "error with configuration: second"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that each case's setter threads are joined before the next case
    // starts.
    std::vector<std::jthread> threads;
    Promise<IntResult> first;
    Promise<IntResult> second;
    later(threads, first, c.first_delay, c.first);
    later(threads, second, c.second_delay, c.second);
    const auto joined = try_join(first.get_future(), second.get_future());
    ASSERT_FALSE(joined.has_value());
    EXPECT_EQ(joined.error().message(), c.error);
  }
}

// `never` is never set, so a return within 5 s shows that the failure at 10 ms ends the wait
// without that value.
TEST(TryJoin, DoesNotWaitForAbandonedFutures) {
  std::vector<std::jthread> threads;
  Promise<IntResult> never;
  Promise<IntResult> fails;
  Promise<IntResult> late;
  later(threads, fails, 10ms, failed("x"));
  const auto started = std::chrono::steady_clock::now();
  const auto joined = try_join(never.get_future(), fails.get_future(), late.get_future());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  ASSERT_FALSE(joined.has_value());
  EXPECT_EQ(joined.error().message(), "error with configuration: x");
  // Results that arrive after the join are dropped harmlessly.
  late.set_value(IntResult(5));
  // The first member has already failed, so the join ends at once even with a never-set member
  // beside it.
  const auto ready = try_join(make_ready_future(failed("ready")), never.get_future());
  ASSERT_FALSE(ready.has_value());
  EXPECT_EQ(ready.error().message(), "error with configuration: ready");
}

// An error type of another layer, for members whose failures are converted.
struct Outer {
  std::string text;
};

// Maps a db_core Error to Outer by prefixing its message. ConvertError uses it to change each
// member's error type.
[[nodiscard]] Outer outer(Error error) { return Outer{"outer: " + error.message()}; }

TEST(Join, NestedJoinsAndConvertedMembersFollowTheFirstFailureRule) {
  {
    // Every member succeeds: the nested join's values arrive as one.
    std::vector<std::jthread> threads;
    Promise<IntResult> inner_slow;
    Promise<IntResult> plain;
    later(threads, inner_slow, 20ms, IntResult(2));
    later(threads, plain, 1ms, IntResult(3));
    // The nested Join yields (1, 2) as a single member, so the whole result is ((1, 2), 3). Both
    // members map their errors through `outer`, so the error type of the join is Outer.
    auto joined = try_join(
        ConvertError(Join(make_ready_future(IntResult(1)), inner_slow.get_future()), outer),
        ConvertError(plain.get_future(), outer));
    ASSERT_TRUE(joined.has_value()) << joined.error().text;
    EXPECT_EQ(*joined, std::make_tuple(std::make_tuple(1, 2), 3));
  }
  {
    // A failure inside the nested join ends the whole wait at once; every
    // member still running, inside or outside it, is told to stop.
    std::vector<std::jthread> threads;
    Promise<IntResult> inner_never;
    Promise<IntResult> inner_fails;
    Promise<IntResult> outer_never;
    later(threads, inner_fails, 5ms, failed("inner"));
    // inner_fails fails at 5 ms. Its error passes through the nested Join and then ConvertError,
    // which gives "outer: error with configuration: inner".
    auto joined =
        try_join(ConvertError(Join(inner_never.get_future(), inner_fails.get_future()), outer),
                 ConvertError(outer_never.get_future(), outer));
    ASSERT_FALSE(joined.has_value());
    EXPECT_EQ(joined.error().text, "outer: error with configuration: inner");
    EXPECT_TRUE(*inner_never.stop_flag());
    EXPECT_TRUE(*outer_never.stop_flag());
  }
  {
    // A failure outside it ends the wait while the nested join still runs.
    std::vector<std::jthread> threads;
    Promise<IntResult> inner_never;
    Promise<IntResult> outer_fails;
    later(threads, outer_fails, 5ms, failed("outside"));
    // A Join of one never-set future keeps the nested join running while the outer member fails.
    auto joined = try_join(ConvertError(Join(inner_never.get_future()), outer),
                           ConvertError(outer_fails.get_future(), outer));
    ASSERT_FALSE(joined.has_value());
    EXPECT_EQ(joined.error().text, "outer: error with configuration: outside");
    EXPECT_TRUE(*inner_never.stop_flag());
  }
}

} // namespace
} // namespace ovrin::db_core
