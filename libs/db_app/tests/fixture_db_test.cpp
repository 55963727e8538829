/*
 * Checks the FixtureDb test helper by reading its file back through a separate read-only sqlite3
 * connection once the fixture is closed. One test stores cells as integer, text, NULL, real, blob
 * and a raw SQL expression, and expects each value in exactly that storage class, with unset
 * columns taking the fixture's defaults. The other test drops a table and lists the tables that
 * remain.
 */
#include "support/fixture_db.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace ovrin::test {
namespace {

// Reads `typeof(column) || ':' || quote(column)` of one row with a separate connection.
std::string typed_value(const std::filesystem::path &db_path, const std::string &sql) {
  // A failed prepare or a query with no row leaves the result as "<error>". A failed prepare also
  // leaves stmt null, which sqlite3_finalize accepts.
  sqlite3 *db = nullptr;
  sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt *stmt = nullptr;
  std::string out = "<error>";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    out = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

TEST(FixtureDb, StoresEveryValueInTheStorageClassGiven) {
  TempDir dir;
  FixtureDb db(dir.file("app.db"));
  db.meeting("m1", {{"title", 2024}, {"title_is_default", "1"}, {"timezone", nullptr}});
  db.document("d1", "m1", {{"sort_order", 2.5}, {"title", Cell::blob("abc")}});
  db.transcript("t1", "m1", {{"memo", Cell::sql("CAST(x'ff41' AS TEXT)")}});
  db.close();

  const auto p = dir.file("app.db");
  const auto q = [](const char *expr, const char *table) {
    return std::string("SELECT typeof(") + expr + ") || ':' || quote(" + expr + ") FROM " + table;
  };
  EXPECT_EQ(typed_value(p, q("title", "sessions")), "integer:2024");
  EXPECT_EQ(typed_value(p, q("title_is_default", "sessions")), "text:'1'");
  EXPECT_EQ(typed_value(p, q("timezone", "sessions")), "null:NULL");
  // workspace_id was never set, so this value is the fixture's default.
  EXPECT_EQ(typed_value(p, q("workspace_id", "sessions")), "text:'ws-1'");
  EXPECT_EQ(typed_value(p, q("sort_order", "session_documents")), "real:2.5");
  EXPECT_EQ(typed_value(p, q("title", "session_documents")), "blob:X'616263'");
  // hex shows the raw bytes of the text value that the SQL expression produced.
  EXPECT_EQ(typed_value(p, "SELECT typeof(memo) || ':' || hex(memo) FROM transcripts"),
            "text:FF41");
  // After close, only the database file remains in the directory.
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"app.db"});
}

TEST(FixtureDb, DropsATable) {
  TempDir dir;
  FixtureDb db(dir.file("app.db"));
  db.drop_table("transcripts");
  db.close();
  // Tables are listed by name: transcripts is gone and the rest remain.
  EXPECT_EQ(typed_value(dir.file("app.db"),
                        "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_schema "
                        "WHERE type = 'table' ORDER BY name)"),
            "action_items,humans,organizations,session_documents,session_participants,sessions");
}

} // namespace
} // namespace ovrin::test
