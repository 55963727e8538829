/*
 * Tests how a read-only pool runs statements. Values come back with their storage class and exact
 * bytes, and parameters bind in order. Failures carry the driver's text with no partial rows, and
 * a row reader's error ends a run. fetch_optional stops at one row, and the per-connection
 * statement cache evicts its least recently used statement. The fixture writes an eight-row table
 * v through a read-write connection and then opens the pool. The all helper fetches through
 * fetch_all and turns each row, via show_row, into comparable text.
 */
#include "connect.hpp"
#include "db_test_support.hpp"
#include "ovrin/db_core/db.hpp"
#include "pool_shared.hpp"
#include "pool_test_support.hpp"
#include "statement_cache.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ovrin::db_core {
namespace {

using namespace std::string_literals;
using testing::make_db;
using testing::RwConnection;
using testing::TempDir;

// Renders a value with its storage class, so rows compare as text.
[[nodiscard]] std::string show(const Value &value) {
  // Text and blob both print their byte length before the bytes, so empty values and embedded zero
  // bytes stay distinguishable from null and from each other.
  switch (value.type) {
  case Value::Type::null:
    return "null";
  case Value::Type::integer:
    return "int " + std::to_string(value.integer);
  case Value::Type::real:
    // std::to_string prints six decimals, so 1.5 shows as "real 1.500000".
    return "real " + std::to_string(value.real);
  case Value::Type::text:
    return "text " + std::to_string(value.bytes.size()) + ":" + std::string(value.bytes);
  case Value::Type::blob:
    return "blob " + std::to_string(value.bytes.size()) + ":" + std::string(value.bytes);
  }
  // Reached only if the type holds a value outside the listed enumerators.
  return "?";
}

struct Shown {
  std::string text;
};

// Matches the row-reader shape fetch_all and fetch_optional take and never fails; column names
// come from the shared columns list, indexed like values.
[[nodiscard]] std::expected<Shown, Error> show_row(const Row &row) {
  std::string text;
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    text += (*row.columns)[i] + "=" + show(row.values[i]) + ";";
  }
  return Shown{text};
}

[[nodiscard]] std::vector<std::string> texts(const std::vector<Shown> &rows) {
  std::vector<std::string> out;
  for (const auto &row : rows) {
    out.push_back(row.text);
  }
  return out;
}

class StatementTest : public ::testing::Test {
protected:
  void SetUp() override {
    {
      RwConnection rw(m_dir / "app.db");
      rw.exec("CREATE TABLE v(id INTEGER PRIMARY KEY, a)");
      // In id order the rows hold null, an integer, a real, text, a blob, an empty blob, a blob
      // cast to text and empty text; the cast keeps the bytes but stores them as text.
      rw.exec("INSERT INTO v(a) VALUES (NULL), (42), (1.5), ('h\xc3\xa9'), (x'00ff'), (x''), "
              "(CAST(x'ff00' AS TEXT)), ('')");
    }
    // The inner scope has already closed the read-write connection when the read-only pool opens.
    auto db = Db::connect_local_read_only(m_dir / "app.db");
    ASSERT_TRUE(db.has_value()) << db.error().message();
    // Emplaced only after a successful connect, so a failed assertion leaves m_db empty.
    m_db.emplace(std::move(*db));
  }

  [[nodiscard]] std::expected<std::vector<std::string>, std::string>
  all(std::string sql, std::vector<Param> params = {}) const {
    // get blocks on the pool's future; a failure is reduced to its message so tests compare plain
    // strings.
    auto rows = m_db->pool.fetch_all(Statement{std::move(sql), std::move(params)}, show_row).get();
    if (!rows) {
      return std::unexpected(rows.error().message());
    }
    return texts(*rows);
  }

  TempDir m_dir;
  std::optional<Db> m_db;
};

TEST_F(StatementTest, ValuesKeepTheirStorageClassAndBytes) {
  const auto rows = all("SELECT a FROM v ORDER BY id");
  ASSERT_TRUE(rows.has_value()) << rows.error();
  // The s suffix is needed where the expected text contains a zero byte, which would cut a plain C
  // string short.
  EXPECT_EQ(*rows, (std::vector<std::string>{
                       "a=null;",
                       "a=int 42;",
                       "a=real 1.500000;",
                       "a=text 3:h\xc3\xa9;",
                       "a=blob 2:\0\xff;"s,
                       "a=blob 0:;",
                       "a=text 2:\xff\0;"s,
                       "a=text 0:;",
                   }));
}

TEST_F(StatementTest, ParametersAreBoundInOrder) {
  // The same shared string is bound to two parameters, and both columns show its full seven bytes.
  const auto shared = std::make_shared<const std::string>("sh\0ared"s);
  const auto rows =
      all("SELECT ? AS first, ? AS second, ? AS third, ? AS fourth, ? AS fifth",
          {std::string("it's"), std::int64_t{-9223372036854775807 - 1}, "a\0b"s, shared, shared});
  ASSERT_TRUE(rows.has_value()) << rows.error();
  EXPECT_EQ(*rows, (std::vector<std::string>{
                       "first=text 4:it's;second=int -9223372036854775808;third=text 3:a\0b;"
                       "fourth=text 7:sh\0ared;fifth=text 7:sh\0ared;"s}));
  // Only ids 3 and 4 lie strictly between the bound 2 and 5.
  const auto filtered = all("SELECT id FROM v WHERE id > ? AND id < ? ORDER BY id",
                            {std::int64_t{2}, std::int64_t{5}});
  ASSERT_TRUE(filtered.has_value()) << filtered.error();
  EXPECT_EQ(*filtered, (std::vector<std::string>{"id=int 3;", "id=int 4;"}));
}

TEST_F(StatementTest, FailuresGiveTheDriversTextAndNoPartialRows) {
  struct Case {
    const char *name;
    std::string sql;
    std::vector<Param> params;
    std::string error;
  };
  // In the last case ids 1 and 2 produce rows, then id 3 takes abs of the smallest integer, which
  // overflows; the step fails after rows already arrived, yet all returns only the error.
  const Case cases[] = {
      {"syntax",
       "SELEC 1",
       {},
       "error returned from database: (code: 1) near \"SELEC\": syntax error"},
      {"missing table",
       "SELECT * FROM nope",
       {},
       "error returned from database: (code: 1) no such table: nope"},
      {"missing column",
       "SELECT nope FROM v",
       {},
       "error returned from database: (code: 1) no such column: nope"},
      {"too many parameters",
       "SELECT ?",
       {std::int64_t{1}, std::int64_t{2}},
       "error returned from database: (code: 25) column index out of range"},
      {"step error after rows",
       "SELECT CASE WHEN id < 3 THEN id ELSE abs(-9223372036854775807 - 1) END "
       "FROM v ORDER BY id",
       {},
       "error returned from database: (code: 1) integer overflow"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto rows = all(c.sql, c.params);
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error(), c.error);
  }
  // The connection stays usable.
  EXPECT_EQ(all("SELECT 1 AS one"), (std::vector<std::string>{"one=int 1;"}));
}

TEST_F(StatementTest, AReaderErrorEndsTheRunAndTheStatementRunsAgainAfterwards) {
  int calls = 0;
  // Fails on the second row, so calls equal to 2 shows no row reached the reader after its error.
  const auto fail_second = [&](Row &&) -> std::optional<Error> {
    return ++calls == 2 ? std::optional(Error::column_not_found("x")) : std::nullopt;
  };
  auto error = testing::run(m_db->pool, "SELECT id FROM v", fail_second).get();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message(), "no column found for name: x");
  EXPECT_EQ(calls, 2);
  // The same SQL again returns all eight rows, so the interrupted run left it usable.
  const auto again = all("SELECT id FROM v");
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(again->size(), 8U);
}

TEST_F(StatementTest, FetchOptionalStopsAtTheFirstRow) {
  const auto first =
      m_db->pool.fetch_optional(Statement{"SELECT id FROM v ORDER BY id", {}}, show_row).get();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ((*first)->text, "id=int 1;");
  const auto none =
      m_db->pool.fetch_optional(Statement{"SELECT id FROM v WHERE id < 0", {}}, show_row).get();
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  // Empty SQL yields no rows and no error.
  EXPECT_EQ(all(""), std::vector<std::string>{});
}

TEST(StatementCache, KeepsTheMostRecentlyUsedStatements) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  {
    // A capacity of 2 makes the third distinct text force an eviction.
    detail::StatementCache cache(2);
    const auto get = [&](const std::string &sql) {
      const auto stmt = cache.get(db, sql);
      EXPECT_TRUE(stmt.has_value());
      return stmt.value_or(nullptr);
    };
    sqlite3_stmt *a = get("SELECT 1");
    ASSERT_NE(get("SELECT 2"), nullptr);
    // The hit returns the same handle and makes "SELECT 1" the most recent entry.
    EXPECT_EQ(get("SELECT 1"), a); // hit; "SELECT 2" is now the oldest
    // The cache is full, so adding this text evicts the least recently used, "SELECT 2".
    ASSERT_NE(get("SELECT 3"), nullptr);
    EXPECT_EQ(cache.size(), 2U);
    EXPECT_EQ(get("SELECT 1"), a);
    // "SELECT 2" was finalized: the only statements left are 1 and 3.
    int live = 0;
    // sqlite3_next_stmt walks every statement still prepared on the connection, which shows what
    // the cache kept.
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s != nullptr;
         s = sqlite3_next_stmt(db, s)) {
      ++live;
      EXPECT_NE(std::string(sqlite3_sql(s)), "SELECT 2");
    }
    EXPECT_EQ(live, 2);
    // A text that fails to prepare is not stored and evicts nothing, so the size stays 2.
    const auto bad = cache.get(db, "SELEC");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(cache.size(), 2U);
  }
  // Destroying the cache at scope end finalized both statements it still held.
  EXPECT_EQ(sqlite3_next_stmt(db, nullptr), nullptr);
  sqlite3_close(db);
}

TEST(StatementCache, AConnectionKeepsAHundredStatements) {
  TempDir dir;
  make_db(dir / "app.db");
  auto db = Db::connect_local_read_only(dir / "app.db");
  ASSERT_TRUE(db.has_value());
  // 150 distinct texts run one at a time exceed what a connection keeps, and the count over all
  // idle connections must come to exactly 100.
  for (int i = 0; i < 150; ++i) {
    EXPECT_FALSE(testing::run(db->pool, "SELECT " + std::to_string(i)).get().has_value());
  }
  int live = 0;
  detail::pool_shared(db->pool).for_each_idle([&](sqlite3 *handle) {
    for (sqlite3_stmt *s = sqlite3_next_stmt(handle, nullptr); s != nullptr;
         s = sqlite3_next_stmt(handle, s)) {
      ++live;
    }
  });
  EXPECT_EQ(live, 100);
}

} // namespace
} // namespace ovrin::db_core
