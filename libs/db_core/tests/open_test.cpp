/*
 * Tests Db::connect_local_read_only on three kinds of input: paths it must refuse, files it must
 * read without changing, and the settings each connection gets. Failures are checked by message
 * text, kind and code. Reads go through the pool's fetch_all and fetch_optional, whose Futures the
 * tests wait on with get(). Snapshots of the folder are taken before and compared after, which
 * shows that opening and reading leave every file unchanged byte for byte.
 */
#include "connect.hpp"
#include "db_test_support.hpp"
#include "ovrin/db_core/db.hpp"
#include "pool_shared.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovrin::db_core {
namespace {

using testing::changed_files;
using testing::make_db;
using testing::snapshot;
using testing::TempDir;

struct Name {
  std::string name;
};

// Row decoder for fetch_all. It looks the column up by name, fails with column_not_found when the
// row lacks it, and copies the bytes into an owned std::string.
[[nodiscard]] std::expected<Name, Error> read_name(const Row &row) {
  const Value *value = row.find("name");
  if (value == nullptr) {
    return std::unexpected(Error::column_not_found("name"));
  }
  return Name{std::string(value->bytes)};
}

// On an error this records a test failure and returns an empty list, because value_or puts an
// empty vector in place of the failed result.
[[nodiscard]] std::vector<std::string> names(const Db &db) {
  auto rows = db.pool.fetch_all(Statement{"SELECT name FROM t ORDER BY id", {}}, read_name).get();
  EXPECT_TRUE(rows.has_value()) << rows.error().message();
  std::vector<std::string> out;
  for (const auto &row : rows.value_or(std::vector<Name>{})) {
    out.push_back(row.name);
  }
  return out;
}

TEST(Open, RefusedPathsGiveTheDriversErrorAndCreateNothing) {
  TempDir dir;
  struct Case {
    const char *name;
    std::filesystem::path path;
    std::string error;
  };
  // The three paths that cannot be opened all give SQLite's code 14 text. The two bad names are
  // refused as configuration errors, each with its own message.
  const Case cases[] = {
      {"missing file", dir / "missing.db",
       "error returned from database: (code: 14) unable to open database file"},
      {"missing folder", dir / "no" / "such.db",
       "error returned from database: (code: 14) unable to open database file"},
      {"a folder", dir.path(),
       "error returned from database: (code: 14) unable to open database file"},
      {"not UTF-8", dir / "bad\xff.db",
       "error with configuration: filename passed to SQLite must be valid UTF-8"},
      {"nul byte", std::filesystem::path(std::string("a\0b.db", 6)),
       "error with configuration: filename passed to SQLite must not contain nul bytes"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto db = Db::connect_local_read_only(c.path);
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error().message(), c.error);
    // The folder is still empty after each case, so a failed open, even of missing.db, leaves no
    // file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
  // Besides its text, the error carries Kind::database and SQLite's numeric code 14.
  const auto missing = Db::connect_local_read_only(dir / "missing.db");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), Error::Kind::database);
  EXPECT_EQ(missing.error().code(), 14);
}

TEST(Open, ReadsAPlainPathAndAFileUriAndLeavesTheFilesAlone) {
  TempDir dir;
  make_db(dir / "app.db");
  const auto before = snapshot(dir.path());
  // A plain path and a "file:" URI of the same file both open, and both read the three rows that
  // make_db wrote.
  for (const auto &path : {(dir / "app.db").string(), "file:" + (dir / "app.db").string()}) {
    SCOPED_TRACE(path);
    auto db = Db::connect_local_read_only(path);
    ASSERT_TRUE(db.has_value()) << db.error().message();
    EXPECT_EQ(names(*db), (std::vector<std::string>{"row 1", "row 2", "row 3"}));
  }
  EXPECT_EQ(changed_files(before, snapshot(dir.path())), std::vector<std::string>{});
}

TEST(Open, AUriThatSQLiteCannotOpenIsTheDriversError) {
  TempDir dir;
  make_db(dir / "app.db");
  // The URI reaches SQLite as given, so SQLite's own error for an unknown mode comes back with
  // code 1.
  auto db = Db::connect_local_read_only("file:" + (dir / "app.db").string() + "?mode=nosuch");
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error().message(),
            "error returned from database: (code: 1) no such access mode: nosuch");
}

TEST(Open, AFileThatIsNotADatabaseFailsWithoutChangingIt) {
  TempDir dir;
  {
    std::ofstream out(dir / "app.db", std::ios::binary);
    out << std::string(4096, 'x');
  }
  const auto before = snapshot(dir.path());
  // SQLite reads the header only when the first statement runs.
  auto db = Db::connect_local_read_only(dir / "app.db");
  ASSERT_TRUE(db.has_value()) << db.error().message();
  auto rows = db->pool.fetch_all(Statement{"SELECT name FROM t", {}}, read_name).get();
  ASSERT_FALSE(rows.has_value());
  const std::string error = rows.error().message();
  EXPECT_EQ(error, "error returned from database: (code: 26) file is not a database");
  // The failed read left the 4096 bytes of the file as they were.
  EXPECT_EQ(changed_files(before, snapshot(dir.path())), std::vector<std::string>{});
}

TEST(Open, EveryConnectionGetsTheTwoPragmasAndNothingElse) {
  EXPECT_EQ(detail::pragma_batch(), "PRAGMA foreign_keys = ON; PRAGMA query_only = ON; ");
  TempDir dir;
  make_db(dir / "app.db");
  auto db = Db::connect_local_read_only(dir / "app.db");
  ASSERT_TRUE(db.has_value()) << db.error().message();
  struct Pragmas {
    std::string values;
  };
  // Joins the columns of the one row into one string, integers in decimal and other values as
  // text, each followed by a space.
  const auto read = [](const Row &row) -> std::expected<Pragmas, Error> {
    std::string values;
    for (const auto &value : row.values) {
      values += value.type == Value::Type::integer ? std::to_string(value.integer)
                                                   : std::string(value.bytes);
      values += ' ';
    }
    return Pragmas{values};
  };
  auto row = db->pool
                 .fetch_optional(Statement{"SELECT * FROM pragma_foreign_keys, pragma_query_only, "
                                           "pragma_journal_mode, pragma_locking_mode",
                                           {}},
                                 +read)
                 .get();
  ASSERT_TRUE(row.has_value()) << row.error().message();
  ASSERT_TRUE(row->has_value());
  // foreign_keys and query_only read 1, while journal_mode reads delete and locking_mode reads
  // normal.
  EXPECT_EQ((*row)->values, "1 1 delete normal ");
}

TEST(Open, EachCallBuildsItsOwnPoolAndNotifier) {
  TempDir dir;
  make_db(dir / "app.db");
  auto first = Db::connect_local_read_only(dir / "app.db");
  auto second = Db::connect_local_read_only(dir / "app.db");
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  // The two calls get distinct pool state and distinct change trackers. Each pool opened one
  // connection while connecting and holds it idle.
  EXPECT_NE(first->pool.shared(), second->pool.shared());
  EXPECT_NE(first->change_notifier.change_tracker(), second->change_notifier.change_tracker());
  EXPECT_EQ(detail::pool_shared(first->pool).size(), 1U);
  EXPECT_EQ(detail::pool_shared(first->pool).idle_count(), 1U);
}

} // namespace
} // namespace ovrin::db_core
