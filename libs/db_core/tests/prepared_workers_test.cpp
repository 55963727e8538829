// Worker threads started ahead for a caller that will run several reads at
// once: they open no connection until a read needs one, the pool's limits
// still hold, and connections opened on them behave like any other.

#include "connect.hpp"
#include "db_test_support.hpp"
#include "ovrin/db_core/db.hpp"
#include "pool_shared.hpp"
#include "pool_test_support.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ovrin::db_core {
namespace {

using namespace std::chrono_literals;
using testing::Gate;
using testing::make_db;
using testing::run;
using testing::TempDir;

[[nodiscard]] Db open_prepared(const std::filesystem::path &path,
                               const detail::PoolOptions &options, std::size_t prepared) {
  auto db = detail::connect_read_only(path, options, {}, prepared);
  if (!db) {
    ADD_FAILURE() << db.error().message();
    std::abort();
  }
  return std::move(*db);
}

TEST(PreparedWorkers, OpenNothingUntilReadsNeedThemAndServeReadOnlyConnections) {
  TempDir dir;
  make_db(dir / "app.db");
  const auto before = testing::snapshot(dir.path());
  {
    auto db = Db::connect_local_read_only(dir / "app.db", 5);
    ASSERT_TRUE(db.has_value()) << db.error().message();
    auto &shared = detail::pool_shared(db->pool);
    // The timer thread starts them after the first connection opened.
    ASSERT_TRUE(testing::eventually([&] { return shared.prepared_count() == 4; }));
    EXPECT_EQ(shared.size(), 1U);
    EXPECT_EQ(shared.idle_count(), 1U);

    // Five reads at once: the idle connection and four opened on the prepared
    // workers, each with the same settings (query-only among them).
    Gate gate;
    std::vector<Future<std::optional<Error>>> held;
    for (int i = 0; i < 5; ++i) {
      held.push_back(run(db->pool, "SELECT name FROM t", gate.sink()));
    }
    ASSERT_TRUE(gate.wait_arrived(5));
    EXPECT_EQ(shared.size(), 5U);
    EXPECT_EQ(shared.prepared_count(), 0U);
    gate.release(15);
    for (auto &future : held) {
      EXPECT_FALSE(future.get().has_value());
    }
    ASSERT_TRUE(testing::eventually([&] { return shared.idle_count() == 5; }));
    int refused = 0;
    shared.for_each_idle([&](sqlite3 *handle) {
      if (sqlite3_exec(handle, "CREATE TABLE w(x)", nullptr, nullptr, nullptr) == SQLITE_READONLY) {
        ++refused;
      }
    });
    EXPECT_EQ(refused, 5);
  }
  EXPECT_EQ(testing::changed_files(before, testing::snapshot(dir.path())),
            std::vector<std::string>{});
}

std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto &entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

TEST(PreparedWorkers, ReadsIssuedWhileTheyStartWaitForThemInsteadOfStartingMore) {
  TempDir dir;
  make_db(dir / "app.db");
  const std::size_t before = thread_count();
  auto db = Db::connect_local_read_only(dir / "app.db", 5);
  ASSERT_TRUE(db.has_value()) << db.error().message();
  auto &shared = detail::pool_shared(db->pool);
  // At once, while the timer thread is still starting the four workers.
  Gate gate;
  std::vector<Future<std::optional<Error>>> held;
  for (int i = 0; i < 5; ++i) {
    held.push_back(run(db->pool, "SELECT name FROM t", gate.sink()));
  }
  ASSERT_TRUE(gate.wait_arrived(5));
  gate.release(15);
  for (auto &future : held) {
    EXPECT_FALSE(future.get().has_value());
  }
  EXPECT_EQ(shared.size(), 5U);
  // Every worker started serves one of the five connections: the timer and
  // five workers, and no prepared worker left over.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shared.prepared_count(), 0U);
  EXPECT_EQ(thread_count(), before + 6);
}

TEST(PreparedWorkers, NeverExceedTheMaximumAndEndWithTheirPool) {
  TempDir dir;
  make_db(dir / "app.db");
  detail::PoolOptions options;
  options.max_connections = 3;
  Db db = open_prepared(dir / "app.db", options, 8);
  auto &shared = detail::pool_shared(db.pool);
  ASSERT_TRUE(testing::eventually([&] { return shared.prepared_count() == 2; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(shared.prepared_count(), 2U);

  Gate gate;
  std::vector<Future<std::optional<Error>>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(run(db.pool, "SELECT 1", gate.sink()));
  }
  ASSERT_TRUE(gate.wait_arrived(3));
  EXPECT_EQ(shared.size(), 3U);
  EXPECT_EQ(shared.waiting_count(), 1U);
  gate.release(4);
  for (auto &future : held) {
    EXPECT_FALSE(future.get().has_value());
  }

  // Pools dropped at once, while their timer may still be starting workers.
  for (int i = 0; i < 20; ++i) {
    auto quick = Db::connect_local_read_only(dir / "app.db", 5);
    ASSERT_TRUE(quick.has_value()) << quick.error().message();
  }

  // A missing file: the open error comes back as without prepared workers,
  // and nothing is created.
  const auto missing = Db::connect_local_read_only(dir / "missing.db", 5);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(),
            "error returned from database: (code: 14) unable to open database file");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));
}

TEST(PreparedWorkers, AConnectionsLifetimeCountsFromItsOpenNotFromItsWorkersStart) {
  TempDir dir;
  make_db(dir / "app.db");
  detail::PoolOptions options;
  options.max_lifetime = 400ms;
  Db db = open_prepared(dir / "app.db", options, 1);
  auto &shared = detail::pool_shared(db.pool);
  ASSERT_TRUE(testing::eventually([&] { return shared.prepared_count() == 1; }));
  std::this_thread::sleep_for(500ms);

  // The idle first connection is past its lifetime and is closed instead of
  // being handed out; of the two connections opened now, the one on the
  // prepared worker is as young as the other and goes back like it.
  Gate gate;
  auto first = run(db.pool, "SELECT 1", gate.sink());
  auto second = run(db.pool, "SELECT 1", gate.sink());
  ASSERT_TRUE(gate.wait_arrived(2));
  gate.release(2);
  EXPECT_FALSE(first.get().has_value());
  EXPECT_FALSE(second.get().has_value());
  EXPECT_EQ(shared.size(), 2U);
  EXPECT_EQ(shared.idle_count(), 2U);
}

} // namespace
} // namespace ovrin::db_core
