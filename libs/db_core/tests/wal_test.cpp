#include "db_test_support.hpp"
#include "ovrin/db_core/db.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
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

TEST(Wal, AMainFileWithoutHeaderBesideAWalIsRefusedUntouched) {
  // A failed copy or sync can leave the main file empty or cut short while
  // the -wal holds committed transactions; SQLite deletes the -wal of such
  // a file (seen for 0 and 1 byte), so none under a header's 100 bytes is
  // opened.
  struct Case {
    const char *name;
    std::uintmax_t size;
    // How the database is named to the open: plain, through a link, as a URI.
    const char *form;
  };
  const Case cases[] = {
      {"empty", 0, "plain"},     {"one byte", 1, "plain"},
      {"99 bytes", 99, "plain"}, {"through a link", 0, "link"},
      {"as a URI", 1, "uri"},    {"as a URI with localhost and escapes", 0, "uri escaped"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    make_wal_db(dir / "app.db");
    std::filesystem::resize_file(dir / "app.db", c.size);
    std::string name = (dir / "app.db").string();
    if (std::string_view(c.form) == "link") {
      std::filesystem::create_symlink(dir / "app.db", dir / "link.db");
      name = (dir / "link.db").string();
    } else if (std::string_view(c.form) == "uri") {
      name = "file:" + name;
    } else if (std::string_view(c.form) == "uri escaped") {
      // "%61" is "a"; the query is not part of the path.
      name = "file://localhost" + (dir / "%61pp.db").string() + "?mode=rw";
    }
    const auto before = snapshot(dir.path());
    ASSERT_FALSE(before.at("app.db-wal").empty());
    auto db = Db::connect_local_read_only(name);
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error().kind(), Error::Kind::truncated_beside_wal);
    EXPECT_EQ(db.error().message(), "database file is truncated while its write-ahead log "
                                    "exists; both files are left untouched");
    EXPECT_EQ(changed_files(before, snapshot(dir.path())), std::vector<std::string>{});
  }
}

TEST(Wal, AConnectionOpenedAfterTheMainFileWasCutShortIsRefused) {
  // A long-running pool opens connections as reads need them; one opened
  // after a failed copy emptied the main file must not touch the -wal.
  TempDir dir;
  make_wal_db(dir / "app.db");
  auto db = Db::connect_local_read_only(dir / "app.db");
  ASSERT_TRUE(db.has_value()) << db.error().message();
  std::filesystem::resize_file(dir / "app.db", 0);
  const auto wal = read_file(dir / "app.db-wal");
  // The pool's one connection is busy with the first read, so the second
  // opens a new one.
  const Statement slow{"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                       "WHERE i < 2000000) SELECT max(i) AS name FROM n",
                       {}};
  auto busy = db->pool.fetch_all(slow, read_name);
  auto second = db->pool.fetch_all(slow, read_name).get();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().kind(), Error::Kind::truncated_beside_wal);
  EXPECT_TRUE(busy.get().has_value());
  EXPECT_TRUE(read_file(dir / "app.db-wal") == wal);
}

TEST(Wal, AShortMainFileWithoutWalOrWithAHeaderOpens) {
  // Without a -wal nothing can be lost: the file opens and its reads fail
  // with SQLite's error. A main file that keeps its header is SQLite's to
  // judge: here the log holds every page, so the rows are read from it.
  TempDir dir;
  {
    std::ofstream out(dir / "alone.db", std::ios::binary);
    out << 'x';
  }
  auto alone = Db::connect_local_read_only(dir / "alone.db");
  ASSERT_TRUE(alone.has_value()) << alone.error().message();
  auto rows = alone->pool.fetch_all(Statement{"SELECT name FROM t", {}}, read_name).get();
  ASSERT_FALSE(rows.has_value());
  EXPECT_EQ(rows.error().message(), "error returned from database: (code: 1) no such table: t");

  TempDir wal_dir;
  make_wal_db(wal_dir / "app.db");
  std::filesystem::resize_file(wal_dir / "app.db", 100);
  const auto wal = read_file(wal_dir / "app.db-wal");
  EXPECT_EQ(read_names(wal_dir / "app.db"), k_wal_rows);
  EXPECT_TRUE(read_file(wal_dir / "app.db-wal") == wal);
}

TEST(Wal, AWalDatabaseReachedThroughALinkKeepsItsFolderAsItWas) {
  // SQLite keeps the -wal and -shm beside the file the link points to.
  TempDir dir;
  std::filesystem::create_directory(dir / "real");
  {
    RwConnection writer(dir / "real" / "app.db");
    writer.exec("PRAGMA journal_mode = WAL");
    writer.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)");
  }
  std::filesystem::create_symlink(dir / "real" / "app.db", dir / "link.db");
  const auto before = snapshot(dir / "real");
  for (const auto &name : {(dir / "link.db").string(), "file:" + (dir / "real/app.db").string()}) {
    SCOPED_TRACE(name);
    auto db = Db::connect_local_read_only(name);
    ASSERT_TRUE(db.has_value()) << db.error().message();
    auto rows = db->pool.fetch_all(Statement{"SELECT name FROM t", {}}, read_name).get();
    ASSERT_TRUE(rows.has_value()) << rows.error().message();
  }
  EXPECT_EQ(changed_files(before, snapshot(dir / "real")), std::vector<std::string>{});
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
