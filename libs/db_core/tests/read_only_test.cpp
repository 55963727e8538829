/*
 * Tests that a read-only pool refuses writes on every connection it holds, including ones it opens
 * under load, both on the raw SQLite handles and through its own statement path, and that no file
 * in the directory changes. The last two tests check how reads meet an exclusive lock held by a
 * separate read-write connection. A short busy timeout from the options makes the read wait, then
 * fail as locked. The default timeout outlasts a lock released after 300ms.
 */
#include "connect.hpp"
#include "db_test_support.hpp"
#include "ovrin/db_core/db.hpp"
#include "pool_shared.hpp"
#include "pool_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ovrin::db_core {
namespace {

using namespace std::chrono_literals;
using testing::changed_files;
using testing::Gate;
using testing::make_db;
using testing::run;
using testing::RwConnection;
using testing::snapshot;
using testing::TempDir;

// The full text a refused write carries through the pool: the driver's prefix, SQLite's code 8 and
// SQLite's own message.
constexpr const char *k_readonly =
    "error returned from database: (code: 8) attempt to write a readonly database";

TEST(ReadOnly, EveryConnectionRefusesWritesIncludingOnesOpenedLater) {
  TempDir dir;
  make_db(dir / "app.db");
  const auto before = snapshot(dir.path());
  auto db = Db::connect_local_read_only(dir / "app.db");
  ASSERT_TRUE(db.has_value()) << db.error().message();
  auto &shared = detail::pool_shared(db->pool);

  // Six concurrent reads make the pool open five more connections.
  Gate gate;
  std::vector<Future<std::optional<Error>>> reads;
  // Each read's sink blocks in the gate, so no connection is freed for reuse until all six have
  // arrived.
  for (int i = 0; i < 6; ++i) {
    reads.push_back(run(db->pool, "SELECT name FROM t LIMIT 1", gate.sink()));
  }
  ASSERT_TRUE(gate.wait_arrived(6));
  // LIMIT 1 gives each read at most one row, so six tokens are enough to let every sink through.
  gate.release(6);
  for (auto &read : reads) {
    EXPECT_FALSE(read.get().has_value());
  }
  // Connections may go back to idle after their futures resolve, so this polls instead of checking
  // at once.
  ASSERT_TRUE(testing::eventually([&] { return shared.idle_count() == 6; }));
  EXPECT_EQ(shared.size(), 6U);

  const std::vector<std::string> writes = {
      "INSERT INTO t(name) VALUES ('x')",
      "UPDATE t SET name = 'x'",
      "DELETE FROM t",
      "CREATE TABLE u(x)",
      "DROP TABLE t",
      "PRAGMA user_version = 7",
  };
  int connections = 0;
  // Counting the visited handles confirms that all six were checked, the later ones as well as the
  // first.
  shared.for_each_idle([&](sqlite3 *handle) {
    ++connections;
    for (const auto &sql : writes) {
      SCOPED_TRACE(sql);
      EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_READONLY);
      EXPECT_EQ(std::string(sqlite3_errmsg(handle)), "attempt to write a readonly database");
    }
  });
  EXPECT_EQ(connections, 6);

  // The same through the pool's own statement path, six at once.
  std::vector<Future<std::optional<Error>>> attempts;
  // All six are submitted before any is waited on, so they run at once across the pool.
  for (const auto &sql : writes) {
    attempts.push_back(run(db->pool, sql));
  }
  for (auto &attempt : attempts) {
    const auto error = attempt.get();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message(), k_readonly);
    EXPECT_EQ(error->code(), SQLITE_READONLY);
  }
  EXPECT_EQ(changed_files(before, snapshot(dir.path())), std::vector<std::string>{});
}

TEST(ReadOnly, ADatabaseLockedByAnotherConnectionIsBusyAfterTheTimeout) {
  TempDir dir;
  make_db(dir / "app.db");
  RwConnection holder(dir / "app.db");
  // An open exclusive transaction on another connection blocks every reader of the file until it
  // commits.
  holder.exec("BEGIN EXCLUSIVE");

  detail::PoolOptions options;
  options.busy_timeout_ms = 100;
  auto db = detail::connect_read_only(dir / "app.db", options);
  ASSERT_TRUE(db.has_value()) << db.error().message();
  const auto started = std::chrono::steady_clock::now();
  const auto error = run(db->pool, "SELECT name FROM t").get();
  // 90ms rather than 100ms leaves slack for timer granularity while still proving the read waited.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 90ms);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message(), "error returned from database: (code: 5) database is locked");
  holder.exec("COMMIT");
}

TEST(ReadOnly, TheDefaultBusyTimeoutWaitsForALockToGo) {
  TempDir dir;
  make_db(dir / "app.db");
  RwConnection holder(dir / "app.db");
  auto db = Db::connect_local_read_only(dir / "app.db");
  ASSERT_TRUE(db.has_value()) << db.error().message();
  // The lock is taken only after the pool opened, so only the read below meets it.
  holder.exec("BEGIN EXCLUSIVE");
  // The jthread joins at scope end; the read must outwait its 300ms sleep and then succeed.
  std::jthread unlock([&] {
    std::this_thread::sleep_for(300ms);
    holder.exec("COMMIT");
  });
  EXPECT_FALSE(run(db->pool, "SELECT name FROM t").get().has_value());
}

} // namespace
} // namespace ovrin::db_core
