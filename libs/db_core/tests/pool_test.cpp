/*
 * Tests how the pool handles connections, through detail::PoolShared, which exposes its size, its
 * idle and waiting counts and the idle connections themselves. Gate holds requests on their first
 * row, so a test can fill the pool, queue waiters and release them in a chosen order. `run`
 * submits a statement and returns a Future of its optional error, which stays empty on success.
 * The cases cover the ten-connection ceiling under default options, service in arrival order, the
 * acquire deadline, idle and lifetime expiry both on a request and by timer, and failed pings of
 * idle connections. They also cover dropping the Db under load and retries of a failing
 * after-connect step.
 */
#include "connect.hpp"
#include "db_test_support.hpp"
#include "ovrin/db_core/db.hpp"
#include "pool_shared.hpp"
#include "pool_test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace ovrin::db_core {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::Gate;
using testing::make_db;
using testing::open_db;
using testing::run;
using testing::TempDir;

constexpr const char *k_timed_out = "pool timed out while waiting for an open connection";

TEST(Pool, TenConcurrentRequestsRunAndTheEleventhWaitsForAFreeConnection) {
  TempDir dir;
  make_db(dir / "app.db");
  Db db = open_db(dir / "app.db");
  auto &shared = detail::pool_shared(db.pool);
  Gate gate;
  std::vector<Future<std::optional<Error>>> running;
  // Each request blocks on its single row, so all ten hold a connection at the same time.
  for (int i = 0; i < 10; ++i) {
    running.push_back(run(db.pool, "SELECT 1", gate.sink()));
  }
  ASSERT_TRUE(gate.wait_arrived(10));
  EXPECT_EQ(shared.size(), 10U);

  // With ten connections held, the eleventh request is queued rather than given a new connection,
  // and the size stays 10.
  auto eleventh = run(db.pool, "SELECT name FROM t");
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(eleventh.is_ready());
  EXPECT_EQ(shared.waiting_count(), 1U);
  EXPECT_EQ(shared.size(), 10U);

  // Releasing one held request frees its connection, which then serves the waiter, so the eleventh
  // ends without an error.
  gate.release(1);
  const auto result = eleventh.get();
  EXPECT_FALSE(result.has_value());
  gate.release(9);
  for (auto &future : running) {
    EXPECT_FALSE(future.get().has_value());
  }
  EXPECT_EQ(shared.size(), 10U);
  // All ten connections stay open and return to idle once their requests end.
  EXPECT_TRUE(eventually([&] { return shared.idle_count() == 10; }));
}

TEST(Pool, WaitersAreServedInArrivalOrder) {
  TempDir dir;
  make_db(dir / "app.db");
  detail::PoolOptions options;
  options.max_connections = 1;
  Db db = open_db(dir / "app.db", options);
  Gate gate;
  auto first = run(db.pool, "SELECT 1", gate.sink());
  ASSERT_TRUE(gate.wait_arrived(1));
  // Collects the indexes in the order the rows are handed over. With one connection, the five
  // requests queued behind the held one can only run one after another.
  std::mutex mutex;
  std::vector<int> order;
  std::vector<Future<std::optional<Error>>> waiting;
  for (int i = 0; i < 5; ++i) {
    waiting.push_back(run(db.pool, "SELECT 1", [&, i](Row &&) -> std::optional<Error> {
      std::lock_guard lock(mutex);
      order.push_back(i);
      return std::nullopt;
    }));
  }
  gate.release(1);
  EXPECT_FALSE(first.get().has_value());
  for (auto &future : waiting) {
    EXPECT_FALSE(future.get().has_value());
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Pool, AWaiterGivesUpAtTheAcquireDeadline) {
  TempDir dir;
  make_db(dir / "app.db");
  detail::PoolOptions options;
  // With a 200 ms acquire timeout, the eleventh request fails with pool_timed_out after roughly
  // that long. The 190 ms bound leaves room for clock slack, and the request is removed from the
  // waiting queue.
  options.acquire_timeout = 200ms;
  Db db = open_db(dir / "app.db", options);
  Gate gate;
  std::vector<Future<std::optional<Error>>> running;
  for (int i = 0; i < 10; ++i) {
    running.push_back(run(db.pool, "SELECT 1", gate.sink()));
  }
  ASSERT_TRUE(gate.wait_arrived(10));
  const auto started = std::chrono::steady_clock::now();
  const auto eleventh = run(db.pool, "SELECT 1").get();
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(eleventh.has_value());
  EXPECT_EQ(eleventh->message(), k_timed_out);
  EXPECT_EQ(eleventh->kind(), Error::Kind::pool_timed_out);
  EXPECT_GE(waited, 190ms);
  EXPECT_EQ(detail::pool_shared(db.pool).waiting_count(), 0U);
  gate.release(10);
  for (auto &future : running) {
    EXPECT_FALSE(future.get().has_value());
  }
}

// Each request ends before the next one starts, so the one connection always suffices and no
// second one is opened.
TEST(Pool, SequentialRequestsReuseTheOneConnection) {
  TempDir dir;
  make_db(dir / "app.db");
  Db db = open_db(dir / "app.db");
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(run(db.pool, "SELECT name FROM t").get().has_value());
  }
  EXPECT_EQ(detail::pool_shared(db.pool).size(), 1U);
  EXPECT_EQ(detail::pool_shared(db.pool).idle_count(), 1U);
}

// The setting used as a mark, as a new connection has it.
[[nodiscard]] int default_mark() {
  // Reads the default of SQLITE_LIMIT_VARIABLE_NUMBER from a fresh in-memory connection. A
  // negative new value makes sqlite3_limit only report the current one.
  sqlite3 *db = nullptr;
  sqlite3_open(":memory:", &db);
  const int value = sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
  sqlite3_close(db);
  return value;
}

// Marks each idle connection through a setting only this test changes, and
// reads the marks back.
[[nodiscard]] std::vector<int> marks(detail::PoolShared &shared, int set = -1) {
  std::vector<int> out;
  shared.for_each_idle([&](sqlite3 *handle) {
    out.push_back(sqlite3_limit(handle, SQLITE_LIMIT_VARIABLE_NUMBER, set));
  });
  return out;
}

TEST(Pool, IdleAndOldConnectionsAreClosedWhenConnectionsComeAndGo) {
  TempDir dir;
  make_db(dir / "app.db");
  struct Case {
    const char *name;
    std::chrono::milliseconds idle_timeout;
    std::chrono::milliseconds max_lifetime;
    bool kept;
  };
  const Case cases[] = {
      {"within the limits", 10min, 30min, true},
      {"idle too long", 50ms, 30min, false},
      {"too old", 10min, 50ms, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    detail::PoolOptions options;
    options.idle_timeout = c.idle_timeout;
    options.max_lifetime = c.max_lifetime;
    Db db = open_db(dir / "app.db", options);
    auto &shared = detail::pool_shared(db.pool);
    // Marks the one idle connection with 7, then waits 100 ms, past the 50 ms limit of the two
    // failing cases, before the next request.
    const auto first = marks(shared, 7);
    ASSERT_EQ(first.size(), 1U);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(run(db.pool, "SELECT 1").get().has_value());
    // An idle connection past a limit is closed when the request comes, and
    // a new one serves it.
    EXPECT_EQ(marks(shared), std::vector<int>{c.kept ? 7 : default_mark()});
    // Whether the connection was kept or replaced, the pool holds exactly one.
    EXPECT_EQ(shared.size(), 1U);
  }
}

TEST(Pool, TheTimerClosesIdleAndOldConnectionsWithoutTraffic) {
  TempDir dir;
  make_db(dir / "app.db");
  struct Case {
    const char *name;
    std::chrono::milliseconds idle_timeout;
    std::chrono::milliseconds max_lifetime;
    bool kept;
  };
  const Case cases[] = {
      {"within the limits", 10min, 30min, true},
      {"idle too long", 100ms, 30min, false},
      {"too old", 10min, 100ms, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    detail::PoolOptions options;
    options.idle_timeout = c.idle_timeout;
    options.max_lifetime = c.max_lifetime;
    Db db = open_db(dir / "app.db", options);
    auto &shared = detail::pool_shared(db.pool);
    // Five connections at once, then no request at all.
    Gate gate;
    std::vector<Future<std::optional<Error>>> running;
    for (int i = 0; i < 5; ++i) {
      running.push_back(run(db.pool, "SELECT 1", gate.sink()));
    }
    ASSERT_TRUE(gate.wait_arrived(5));
    // All five requests end together, so five connections are open and idle from the same moment.
    gate.release(5);
    for (auto &future : running) {
      EXPECT_FALSE(future.get().has_value());
    }
    EXPECT_EQ(shared.size(), 5U);
    const auto quiet_since = std::chrono::steady_clock::now();
    // With limits of minutes, all five stay open and idle after 300 ms. With a 100 ms limit, the
    // timer closes all five within 2 s, although no request comes.
    if (c.kept) {
      std::this_thread::sleep_for(300ms);
      EXPECT_EQ(shared.size(), 5U);
      EXPECT_EQ(shared.idle_count(), 5U);
    } else {
      EXPECT_TRUE(eventually([&] { return shared.size() == 0; }));
      EXPECT_EQ(shared.idle_count(), 0U);
      EXPECT_LT(std::chrono::steady_clock::now() - quiet_since, 2s);
    }
  }
}

TEST(Pool, AnIdleConnectionThatFailsItsPingIsReplacedAndTheRequestServed) {
  TempDir dir;
  make_db(dir / "app.db");
  struct Case {
    const char *name;
    void (*break_idle)(detail::PoolShared &);
  };
  // Two ways to break the idle connection: stop the workers of idle connections, or close the
  // SQLite handle of the idle session.
  const Case cases[] = {
      {"its worker has stopped", [](detail::PoolShared &shared) { shared.stop_idle_workers(); }},
      {"its handle is gone",
       [](detail::PoolShared &shared) {
         shared.for_each_idle([](detail::Session &session) { session.close(); });
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Db db = open_db(dir / "app.db");
    auto &shared = detail::pool_shared(db.pool);
    // The old value is the default, and the connection now carries mark 7. Reading the default
    // again later shows that a different connection served the request.
    EXPECT_EQ(marks(shared, 7), std::vector<int>{default_mark()});
    c.break_idle(shared);
    std::vector<std::string> names;
    const auto error = run(db.pool, "SELECT name FROM t", [&](Row &&row) -> std::optional<Error> {
                         names.emplace_back(row.values.at(0).bytes);
                         return std::nullopt;
                       }).get();
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(names, (std::vector<std::string>{"row 1", "row 2", "row 3"}));
    EXPECT_EQ(shared.size(), 1U);
    // A fresh connection, not the marked one, served the request.
    EXPECT_EQ(marks(shared), std::vector<int>{default_mark()});
  }
}

// With a 50 ms lifetime, the held request runs past the limit, so on release its connection is
// closed rather than returned, and the size drops to 0.
TEST(Pool, AConnectionPastItsLifetimeIsClosedInsteadOfGoingBack) {
  TempDir dir;
  make_db(dir / "app.db");
  detail::PoolOptions options;
  options.max_lifetime = 50ms;
  Db db = open_db(dir / "app.db", options);
  auto &shared = detail::pool_shared(db.pool);
  Gate gate;
  auto slow = run(db.pool, "SELECT 1", gate.sink());
  ASSERT_TRUE(gate.wait_arrived(1));
  std::this_thread::sleep_for(100ms);
  gate.release(1);
  EXPECT_FALSE(slow.get().has_value());
  EXPECT_EQ(shared.size(), 0U);
  EXPECT_EQ(shared.idle_count(), 0U);
  // The pool opens a new connection for the next request.
  EXPECT_FALSE(run(db.pool, "SELECT 1").get().has_value());
  // The new connection opened for that request is back in the idle set.
  EXPECT_EQ(shared.idle_count(), 1U);
}

TEST(Pool, AConnectionGoesBackWhenItsJobEndsAlsoWhenNobodyWaits) {
  TempDir dir;
  make_db(dir / "app.db");
  Db db = open_db(dir / "app.db");
  auto &shared = detail::pool_shared(db.pool);
  Gate gate;
  {
    // The future of the fetch is destroyed at once, yet the pool must still finish the job and
    // return its connection.
    Future<std::expected<std::vector<int>, Error>> dropped = db.pool.fetch_all(
        Statement{"SELECT id FROM t", {}},
        +[](const Row &) -> std::expected<int, Error> { return 0; });
    (void)dropped;
  }
  ASSERT_TRUE(eventually([&] { return shared.idle_count() == 1 && shared.size() == 1; }));
  (void)run(db.pool, "SELECT 1", gate.sink()); // future dropped at once
  ASSERT_TRUE(gate.wait_arrived(1));
  // While the dropped request's row is held, its connection counts as taken. Once it is released,
  // the connection goes back.
  EXPECT_EQ(shared.idle_count(), 0U);
  gate.release(1);
  EXPECT_TRUE(eventually([&] { return shared.idle_count() == 1; }));
  EXPECT_EQ(shared.size(), 1U);
}

// The Db is destroyed while one request blocks on its first row and another waits. The releaser
// frees the row 100 ms later, so the destructor must wait for the worker.
TEST(Pool, DroppingTheDbStopsRunningJobsAndWaitsForThemAndFailsWaitingOnes) {
  TempDir dir;
  make_db(dir / "app.db");
  detail::PoolOptions options;
  options.max_connections = 1;
  Gate gate;
  Future<std::optional<Error>> running;
  Future<std::optional<Error>> waiting;
  std::jthread releaser;
  {
    Db db = open_db(dir / "app.db", options);
    // Two rows, so the stop takes effect after the first row is handed over and before the second.
    running = run(db.pool, "SELECT 1 UNION ALL SELECT 2", gate.sink());
    ASSERT_TRUE(gate.wait_arrived(1));
    waiting = run(db.pool, "SELECT 1");
    releaser = std::jthread([&] {
      std::this_thread::sleep_for(100ms);
      gate.release(1);
    });
  }
  // The drop waited until the running job's worker had let go of SQLite.
  EXPECT_TRUE(running.is_ready());
  const auto waited = waiting.get();
  ASSERT_TRUE(waited.has_value());
  // The waiting request is failed with the pool-timeout message instead of being run.
  EXPECT_EQ(waited->message(), k_timed_out);
  // The running statement stopped after the row it was handing over.
  const auto stopped = running.get();
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(stopped->message(), "error returned from database: (code: 9) interrupted");
}

TEST(Pool, AFailingAfterConnectStepIsRetriedUntilTheDeadline) {
  TempDir dir;
  make_db(dir / "app.db");
  struct Case {
    const char *name;
    std::filesystem::path path;
    int failures;
    std::optional<std::string> error;
    int attempts;
  };
  const Case cases[] = {
      {"succeeds on the third attempt", dir / "app.db", 2, std::nullopt, 3},
      {"never succeeds", dir / "app.db", 1000, k_timed_out, -1},
      {"open errors are not retried", dir / "missing.db", 1000,
       "error returned from database: (code: 14) unable to open database file", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> attempts{0};
    detail::PoolOptions options;
    options.acquire_timeout = 300ms;
    // Wraps the real after-connect hook. The first `failures` calls fail with a message, later
    // calls pass through, and `attempts` counts every call. For missing.db the open fails before
    // the hook runs, so the count stays 0.
    const auto wrap = [&](db_change::AfterConnect inner) -> db_change::AfterConnect {
      return [&, inner](sqlite3 *handle) -> std::expected<db_change::HookHandle, std::string> {
        // fetch_add returns the earlier count. With 2 failures, calls 0 and 1 fail and call 2
        // succeeds, which makes 3 attempts.
        if (attempts.fetch_add(1) < c.failures) {
          return std::unexpected("attempted to communicate with a crashed background worker");
        }
        return inner(handle);
      };
    };
    const auto started = std::chrono::steady_clock::now();
    auto db = detail::connect_read_only(c.path, options, wrap);
    // Even the case that never succeeds must end near the 300 ms acquire deadline, well inside 2
    // s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    if (c.error) {
      ASSERT_FALSE(db.has_value());
      EXPECT_EQ(db.error().message(), *c.error);
    } else {
      ASSERT_TRUE(db.has_value()) << db.error().message();
      EXPECT_EQ(detail::pool_shared(db->pool).size(), 1U);
    }
    if (c.attempts >= 0) {
      EXPECT_EQ(attempts.load(), c.attempts);
    } else {
      // Pauses start at 10 ms and double, so a 300 ms deadline allows a few.
      EXPECT_GE(attempts.load(), 3);
    }
  }
}

} // namespace
} // namespace ovrin::db_core
