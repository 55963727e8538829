// Requests whose caller no longer waits: their statements stop, they decode
// no further row, and their connections go back at once.

#include "connect.hpp"
#include "db_test_support.hpp"
#include "ovrin/db_core/db.hpp"
#include "pool_shared.hpp"
#include "pool_test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace ovrin::db_core {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::Gate;
using testing::make_db;
using testing::open_db;
using testing::TempDir;

// SQLite's code 9 text, which every request stopped here reports.
constexpr const char *k_interrupted = "error returned from database: (code: 9) interrupted";
// Recursive CTEs with no limit. k_endless_rows yields one row per step forever, while
// k_endless_count stays inside a single step because count(*) never gets to return its row.
constexpr const char *k_endless_rows =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n";
constexpr const char *k_endless_count =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";

// A stop flag set by dropping the Future of an otherwise unused Promise.
struct Abandonable {
  // The Future sits in an optional so that abandon can destroy it. Dropping it is what sets the
  // promise's stop flag.
  Promise<int> promise;
  std::optional<Future<int>> future{promise.get_future()};
  void abandon() { future.reset(); }
};

// What one submitted request reports.
struct Outcome {
  // Atomic because the row callback runs on the pool's worker while the test thread reads the
  // count.
  std::atomic<int> rows{0};
  Promise<std::optional<Error>> promise;
  // `ended` is taken at construction. submit's completion callback holds a copy of the promise and
  // sets it once.
  Future<std::optional<Error>> ended = promise.get_future();
};

void submit(const Pool &pool, const char *sql, Outcome &outcome, const Abandonable &caller,
            Gate *gate = nullptr) {
  // Each row may block in the gate and then counts itself. The stop flag passed in is that of the
  // caller's promise, so abandoning the caller's future is what the pool sees.
  pool.submit(
      Statement{sql, {}}, 0,
      [&outcome, gate](Row &&) -> std::optional<Error> {
        if (gate != nullptr) {
          gate->pass();
        }
        ++outcome.rows;
        return std::nullopt;
      },
      [promise = outcome.promise](std::optional<Error> error) {
        promise.set_value(std::move(error));
      },
      caller.promise.stop_flag());
}

TEST(PoolStop, AnAbandonedStatementStopsAndItsConnectionGoesBack) {
  TempDir dir;
  make_db(dir / "app.db");
  struct Case {
    const char *name;
    const char *sql;
    bool rows;
  };
  const Case cases[] = {
      {"rows without end", k_endless_rows, true},
      {"one step without end", k_endless_count, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Db db = open_db(dir / "app.db");
    auto &shared = detail::pool_shared(db.pool);
    Abandonable caller;
    Outcome outcome;
    submit(db.pool, c.sql, outcome, caller);
    // Endless rows: wait until more than 1000 rows have arrived. Endless count: no row ever comes,
    // so wait until the connection is taken, then give the step 50 ms to get well under way.
    if (c.rows) {
      ASSERT_TRUE(eventually([&] { return outcome.rows.load() > 1000; }));
    } else {
      ASSERT_TRUE(eventually([&] { return shared.idle_count() == 0; }));
      std::this_thread::sleep_for(50ms);
    }
    caller.abandon();
    const auto stopped_at = std::chrono::steady_clock::now();
    const auto error = outcome.ended.get();
    // The request must end within a second of the abandon.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 1s);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message(), k_interrupted);
    const int rows = outcome.rows.load();
    // No new row in 20 ms shows that decoding ended with the request.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(outcome.rows.load(), rows); // no row after the end
    EXPECT_EQ(shared.idle_count(), 1U);
    EXPECT_EQ(shared.size(), 1U);
    // The same connection serves the next request normally.
    auto next = db.pool.fetch_optional(
        Statement{"SELECT count(*) FROM t", {}},
        +[](const Row &row) -> std::expected<std::int64_t, Error> {
          return row.values.at(0).integer;
        });
    const auto count = next.get();
    ASSERT_TRUE(count.has_value()) << count.error().message();
    // t holds three rows. The double dereference unwraps the expected and then the optional.
    EXPECT_EQ(**count, 3);
  }
}

TEST(PoolStop, AnAbandonedWaitingRequestNeverRuns) {
  TempDir dir;
  make_db(dir / "app.db");
  detail::PoolOptions options;
  options.max_connections = 1;
  Db db = open_db(dir / "app.db", options);
  auto &shared = detail::pool_shared(db.pool);
  Gate gate;
  Abandonable holder;
  Outcome held;
  // The holder's single row blocks in gate.pass(), which keeps the one connection busy, so the
  // next request has to wait.
  submit(db.pool, "SELECT 1", held, holder, &gate);
  ASSERT_TRUE(gate.wait_arrived(1));
  Abandonable caller;
  Outcome waiting;
  submit(db.pool, "SELECT name FROM t", waiting, caller);
  EXPECT_EQ(shared.waiting_count(), 1U);
  caller.abandon();
  gate.release(1);
  // The released holder ends without an error. The abandoned waiter is then ended with
  // "interrupted" and gets no row, instead of running.
  EXPECT_FALSE(held.ended.get().has_value());
  const auto error = waiting.ended.get();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message(), k_interrupted);
  EXPECT_EQ(waiting.rows.load(), 0);
  EXPECT_EQ(shared.waiting_count(), 0U);
  EXPECT_TRUE(eventually([&] { return shared.idle_count() == 1; }));
}

TEST(PoolStop, AFailedJoinStopsTheReadsStillRunning) {
  TempDir dir;
  make_db(dir / "app.db");
  Db db = open_db(dir / "app.db");
  auto &shared = detail::pool_shared(db.pool);
  // The unary plus gives the function pointer that fetch_all and fetch_optional are called with
  // here.
  const auto read = +[](const Row &row) -> std::expected<std::int64_t, Error> {
    return row.values.at(0).integer;
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto started = std::chrono::steady_clock::now();
    // Two endless reads beside one that fails at once. The join must report the missing-table
    // error and the other two reads must stop.
    auto joined = try_join(db.pool.fetch_all(Statement{k_endless_rows, {}}, read),
                           db.pool.fetch_optional(Statement{k_endless_count, {}}, read),
                           db.pool.fetch_optional(Statement{"SELECT x FROM missing", {}}, read));
    ASSERT_FALSE(joined.has_value());
    EXPECT_EQ(joined.error().message(),
              "error returned from database: (code: 1) no such table: missing");
    // Every connection is back at once, with nothing left running (the
    // failing read may have finished before a sibling took its connection).
    EXPECT_TRUE(eventually([&] { return shared.idle_count() == shared.size(); }))
        << shared.idle_count() << " idle of " << shared.size();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    // At least two connections were opened, so the failing read and at least one endless read ran
    // at the same time.
    EXPECT_GE(shared.size(), 2U);
  }
}

} // namespace
} // namespace ovrin::db_core
