// The cost of the pooled path: a statement run through Db's pool (acquire,
// worker hand-off, row copy, release) beside the same statement run on one
// bare SQLite handle, for a trivial statement and a single-row lookup.

#include "ovrin/db_core/db.hpp"
#include "ovrin/db_core/future.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

using ovrin::db_core::Db;
using ovrin::db_core::Error;
using ovrin::db_core::Row;
using ovrin::db_core::Statement;

// Number of rows in the generated table, so ids run from 1 to this value. The literal 100000 in
// the table's SQL must match it, or next_id can pick ids that do not exist.
constexpr std::int64_t k_rows = 100000;
// Selects one row by primary key, with id first and the nine text columns after it. BM_BareLookup
// reads the columns by this position, while read_session reads them by name.
constexpr const char *k_lookup =
    "SELECT id, title, kind, status, created_at, updated_at, started_at, ended_at, timezone, "
    "series_id FROM sessions WHERE id = ?";

// A database of `k_rows` meeting-like rows in a temporary folder, removed at
// the end of the run.
class BenchFile {
public:
  BenchFile() {
    // A random suffix keeps concurrent or leftover runs from sharing a folder.
    m_dir = std::filesystem::temp_directory_path() /
            ("ovrin-pool-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(m_dir);
    m_path = m_dir / "app.db";
    sqlite3 *db = nullptr;
    sqlite3_open(m_path.c_str(), &db);
    // Fills the table with a recursive count from 1 to 100000; series_id cycles through 500 values
    // via i % 500.
    sqlite3_exec(db,
                 "CREATE TABLE sessions(id INTEGER PRIMARY KEY, title TEXT, kind TEXT, status "
                 "TEXT, created_at TEXT, updated_at TEXT, started_at TEXT, ended_at TEXT, "
                 "timezone TEXT, series_id TEXT);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                 "INSERT INTO sessions SELECT i, 'Weekly planning meeting number ' || i, "
                 "'meeting', 'done', '2024-05-01T09:00:00Z', '2024-05-01T10:00:00Z', "
                 "'2024-05-01T09:00:00Z', '2024-05-01T10:00:00Z', 'Europe/Berlin', "
                 "'series-' || (i % 500) FROM n;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  ~BenchFile() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_dir, ec);
  }
  BenchFile(const BenchFile &) = delete;
  BenchFile &operator=(const BenchFile &) = delete;

  [[nodiscard]] const std::filesystem::path &path() const { return m_path; }

private:
  std::filesystem::path m_dir;
  std::filesystem::path m_path;
};

// Created on first use and removed at program exit, so every benchmark in the run shares one file.
const BenchFile &bench_file() {
  static const BenchFile file;
  return file;
}

// fields holds the nine text columns in k_lookup's order after id.
struct Session {
  std::int64_t id = 0;
  std::string fields[9];
};

// Looks each column up by name, so column order does not matter. A missing column returns
// column_not_found naming it.
[[nodiscard]] std::expected<Session, Error> read_session(const Row &row) {
  static constexpr const char *k_names[9] = {"title",      "kind",       "status",
                                             "created_at", "updated_at", "started_at",
                                             "ended_at",   "timezone",   "series_id"};
  Session out;
  const auto *id = row.find("id");
  if (id == nullptr) {
    return std::unexpected(Error::column_not_found("id"));
  }
  out.id = id->integer;
  for (int i = 0; i < 9; ++i) {
    const auto *value = row.find(k_names[i]);
    if (value == nullptr) {
      return std::unexpected(Error::column_not_found(k_names[i]));
    }
    // Copies the view into the record's own string before the row goes away.
    out.fields[i] = value->bytes;
  }
  return out;
}

// Reads the first column as an integer; at() throws on a row with no columns.
[[nodiscard]] std::expected<std::int64_t, Error> read_one(const Row &row) {
  return row.values.at(0).integer;
}

// Aborts on failure, since no benchmark can run without the database.
[[nodiscard]] Db open_db() {
  auto db = Db::connect_local_read_only(bench_file().path());
  if (!db) {
    std::abort();
  }
  return std::move(*db);
}

// One bare handle opened like the pool's connections.
class Bare {
public:
  // Prepares its one statement here once; the benchmarks only step and reset it.
  explicit Bare(const char *sql) {
    sqlite3_open_v2(bench_file().path().c_str(), &m_db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(m_db, "PRAGMA foreign_keys = ON; PRAGMA query_only = ON; ", nullptr, nullptr,
                 nullptr);
    sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
  }
  ~Bare() {
    sqlite3_finalize(m_stmt);
    sqlite3_close_v2(m_db);
  }
  Bare(const Bare &) = delete;
  Bare &operator=(const Bare &) = delete;

  [[nodiscard]] sqlite3_stmt *stmt() const { return m_stmt; }

private:
  sqlite3 *m_db = nullptr;
  sqlite3_stmt *m_stmt = nullptr;
};

// Spreads consecutive lookups across the table. From i = 0, the first call sets i to 17 and
// returns 18. The next sets i to (17 × 7919 + 17) % 100000 = 34640 and returns 34641. i stays in
// 0..k_rows-1, so results lie in 1..k_rows, and i × 7919 stays far below the int64 limit.
[[nodiscard]] std::int64_t next_id(std::int64_t &i) {
  i = (i * 7919 + 17) % k_rows;
  return i + 1;
}

// The statement does almost no work, so the pooled path itself is what gets measured.
void BM_PoolTrivial(benchmark::State &state) {
  Db db = open_db();
  for (auto _ : state) {
    auto one = db.pool.fetch_optional(Statement{"SELECT 1", {}}, read_one).get();
    benchmark::DoNotOptimize(one);
  }
}

void BM_BareTrivial(benchmark::State &state) {
  Bare bare("SELECT 1");
  for (auto _ : state) {
    // Each iteration steps, reads and resets; there are no bindings to clear.
    sqlite3_step(bare.stmt());
    benchmark::DoNotOptimize(sqlite3_column_int64(bare.stmt(), 0));
    sqlite3_reset(bare.stmt());
  }
}

void BM_PoolLookup(benchmark::State &state) {
  Db db = open_db();
  std::int64_t i = 0;
  for (auto _ : state) {
    auto row = db.pool.fetch_optional(Statement{k_lookup, {next_id(i)}}, read_session).get();
    benchmark::DoNotOptimize(row);
  }
}

void BM_BareLookup(benchmark::State &state) {
  Bare bare(k_lookup);
  std::int64_t i = 0;
  for (auto _ : state) {
    sqlite3_stmt *stmt = bare.stmt();
    // Rebinding index 1 replaces the previous iteration's id.
    sqlite3_bind_int64(stmt, 1, next_id(i));
    Session out;
    // Every id from next_id exists, so the row branch is the one taken.
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      out.id = sqlite3_column_int64(stmt, 0);
      for (int c = 0; c < 9; ++c) {
        // Columns 1 to 9 go to fields 0 to 8; column 0 is the id.
        const auto *text = sqlite3_column_text(stmt, c + 1);
        out.fields[c].assign(reinterpret_cast<const char *>(text),
                             static_cast<std::size_t>(sqlite3_column_bytes(stmt, c + 1)));
      }
    }
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(out);
  }
}

// Five lookups started together and joined, as one meeting load does.
void BM_PoolFiveJoinedLookups(benchmark::State &state) {
  Db db = open_db();
  std::int64_t i = 0;
  for (auto _ : state) {
    const auto lookup = [&] {
      return db.pool.fetch_optional(Statement{k_lookup, {next_id(i)}}, read_session);
    };
    // Each lookup() advances i, so the five take successive ids of the sequence. Argument
    // evaluation order is unspecified, so which future gets which id is unspecified too.
    auto joined = ovrin::db_core::try_join(lookup(), lookup(), lookup(), lookup(), lookup());
    benchmark::DoNotOptimize(joined);
  }
}

} // namespace

// Wall time is used, since the pooled work runs on worker threads that the calling thread's CPU
// time would not count. The bare runs use the same clock so the pairs compare directly.
BENCHMARK(BM_PoolTrivial)->UseRealTime();
BENCHMARK(BM_BareTrivial)->UseRealTime();
BENCHMARK(BM_PoolLookup)->UseRealTime();
BENCHMARK(BM_BareLookup)->UseRealTime();
BENCHMARK(BM_PoolFiveJoinedLookups)->UseRealTime();
