#include "db_test_support.hpp"
#include "ovrin/db_core/db.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovrin::db_core {
namespace {

using testing::changed_files;
using testing::read_file;
using testing::RwConnection;
using testing::snapshot;
using testing::TempDir;

struct Name {
  std::string name;
};

[[nodiscard]] std::expected<Name, Error> read_name(const Row &row) {
  return Name{std::string(row.find("name")->bytes)};
}

// A WAL database whose rows live only in its -wal file, as the desktop
// application leaves it when it ends without a checkpoint.
void make_wal_db(const std::filesystem::path &path) {
  RwConnection writer(path);
  ASSERT_EQ(sqlite3_db_config(writer.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr),
            SQLITE_OK);
  writer.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0");
  writer.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)");
  writer.exec("INSERT INTO t(name) VALUES ('in the wal 1'), ('in the wal 2')");
}

[[nodiscard]] std::vector<std::string> read_names(const std::filesystem::path &path) {
  auto db = Db::connect_local_read_only(path);
  EXPECT_TRUE(db.has_value()) << db.error().message();
  if (!db) {
    return {};
  }
  auto rows = db->pool.fetch_all(Statement{"SELECT name FROM t ORDER BY id", {}}, read_name).get();
  EXPECT_TRUE(rows.has_value()) << rows.error().message();
  std::vector<std::string> names;
  for (const auto &row : rows.value_or(std::vector<Name>{})) {
    names.push_back(row.name);
  }
  return names;
}

const std::vector<std::string> k_wal_rows = {"in the wal 1", "in the wal 2"};

TEST(Wal, RowsOnlyInTheWalAreReadAndNoFileChanges) {
  TempDir dir;
  make_wal_db(dir / "app.db");
  const auto main_file = read_file(dir / "app.db");
  const auto wal = read_file(dir / "app.db-wal");
  ASSERT_FALSE(wal.empty());

  // The first reader after the writer rebuilds the shared-memory index from
  // the WAL, as every SQLite reader does; the database and its WAL stay as
  // they were and all three files remain.
  EXPECT_EQ(read_names(dir / "app.db"), k_wal_rows);
  EXPECT_TRUE(read_file(dir / "app.db") == main_file);
  EXPECT_TRUE(read_file(dir / "app.db-wal") == wal);
  EXPECT_TRUE(std::filesystem::exists(dir / "app.db-shm"));

  // From then on, reading changes no byte of any of the three files.
  const auto before = snapshot(dir.path());
  ASSERT_EQ(before.size(), 3U);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(read_names(dir / "app.db"), k_wal_rows);
    EXPECT_EQ(changed_files(before, snapshot(dir.path())), std::vector<std::string>{});
  }
}

TEST(Wal, AWalDatabaseWithoutWalFileKeepsItsFiles) {
  // Closed cleanly by the application: WAL mode in the header, no -wal or
  // -shm. Reading creates both, and closing removes them again.
  TempDir dir;
  {
    RwConnection writer(dir / "app.db");
    writer.exec("PRAGMA journal_mode = WAL");
    writer.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)");
    writer.exec("INSERT INTO t(name) VALUES ('in the wal 1'), ('in the wal 2')");
  }
  const auto before = snapshot(dir.path());
  ASSERT_EQ(before.size(), 1U);
  {
    auto db = Db::connect_local_read_only(dir / "app.db");
    ASSERT_TRUE(db.has_value()) << db.error().message();
    // Two connections at once, so that the one closing last is not the one
    // that created the files.
    auto first = db->pool.fetch_all(Statement{"SELECT name FROM t ORDER BY id", {}}, read_name);
    auto second = db->pool.fetch_all(Statement{"SELECT name FROM t ORDER BY id", {}}, read_name);
    auto joined = try_join(std::move(first), std::move(second));
    ASSERT_TRUE(joined.has_value()) << joined.error().message();
    EXPECT_TRUE(std::filesystem::exists(dir / "app.db-wal"));
  }
  EXPECT_EQ(changed_files(before, snapshot(dir.path())), std::vector<std::string>{});
  EXPECT_EQ(snapshot(dir.path()).size(), 1U);
}

TEST(Wal, AReaderWithoutTheMendCheckpointsAndDeletesTheWal) {
  // Shows what the test above guards against: a query-only connection
  // without no-checkpoint-on-close changes the files when it closes.
  TempDir dir;
  make_wal_db(dir / "app.db");
  const auto before = snapshot(dir.path());
  {
    RwConnection plain(dir / "app.db", SQLITE_OPEN_READWRITE);
    plain.exec("PRAGMA query_only = ON; SELECT count(*) FROM t");
  }
  EXPECT_EQ(changed_files(before, snapshot(dir.path())),
            (std::vector<std::string>{"app.db", "app.db-shm", "app.db-wal"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "app.db-wal"));
}

} // namespace
} // namespace ovrin::db_core
