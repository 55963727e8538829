// The meeting read queries through the pool (Db, worker thread, row queue,
// row readers) beside the same statements run through the bare SQLite C API
// on one open connection, which steps the rows and copies every column out.
// The database comes from OVRIN_BENCH_DB (see bench/README.md).

#include "ovrin/db_app/session_ops.hpp"
#include "ovrin/db_core/db.hpp"
#include "statements.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace ovrin;

// Meeting whose note, documents, participants, action items and transcripts are read.
constexpr const char *k_meeting = "bench-target";
// Meeting id used for the single-session lookup.
constexpr const char *k_single = "ses-050000";

// Opened once for the whole run: the system's Db and a bare connection set up
// like the system's connections (query-only, same busy timeout).
class Databases {
public:
  // Built on the first call and kept for the rest of the run. If setup fails, m_skip is set and
  // every benchmark stops with that reason.
  static Databases &get() {
    static Databases instance;
    return instance;
  }

  [[nodiscard]] const char *skip_reason() const {
    return m_skip.empty() ? nullptr : m_skip.c_str();
  }
  // Valid only when skip_reason() is null, since m_db stays empty after an early failure.
  [[nodiscard]] const db_core::Pool &pool() const { return m_db->pool; }

  // Runs the statement on the bare connection (prepared once and reused) and
  // copies every value out, like a driver would; returns the number of rows.
  std::size_t run_bare(const db_core::Statement &statement) {
    // Prepared on the first use of each SQL text and reused on later calls.
    sqlite3_stmt *&stmt = m_cache[statement.sql];
    if (stmt == nullptr) {
      sqlite3_prepare_v3(m_bare, statement.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt,
                         nullptr);
    }
    // Binds parameters in order from index 1. SQLITE_STATIC uses the statement's own bytes without
    // copying, so `statement` must outlive the stepping, which holds until clear_bindings below.
    int index = 0;
    for (const auto &param : statement.params) {
      ++index;
      if (const auto *text = std::get_if<std::string>(&param)) {
        sqlite3_bind_text64(stmt, index, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
      } else if (const auto *shared = std::get_if<db_core::SharedText>(&param)) {
        sqlite3_bind_text64(stmt, index, (*shared)->data(), (*shared)->size(), SQLITE_STATIC,
                            SQLITE_UTF8);
      } else {
        sqlite3_bind_int64(stmt, index, std::get<std::int64_t>(param));
      }
    }
    std::size_t rows = 0;
    const int columns = sqlite3_column_count(stmt);
    // One text slot and one integer slot per column, reused across rows, so each row overwrites
    // the previous row's copies.
    std::vector<std::string> texts(static_cast<std::size_t>(columns));
    std::vector<std::int64_t> integers(static_cast<std::size_t>(columns));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        const auto i = static_cast<std::size_t>(c);
        // Integer columns go to integers and every other type is read as text. A null column has a
        // null text pointer and leaves its slot unchanged.
        if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
          integers[i] = sqlite3_column_int64(stmt, c);
        } else if (const auto *p = sqlite3_column_text(stmt, c)) {
          texts[i].assign(reinterpret_cast<const char *>(p),
                          static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
        }
      }
      // Keeps the copies from being optimized away.
      benchmark::DoNotOptimize(texts.data());
      ++rows;
    }
    // Reset and cleared so the cached statement starts fresh on the next call.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rows;
  }

private:
  // Each step stops at the first failure and records why in m_skip.
  Databases() {
    const char *path = std::getenv("OVRIN_BENCH_DB");
    if (path == nullptr || *path == '\0') {
      m_skip = "OVRIN_BENCH_DB is not set: generate a database with scripts/gen-bench-db "
               "and point OVRIN_BENCH_DB at it";
      return;
    }
    auto db = db_core::Db::connect_local_read_only(path);
    if (!db) {
      m_skip = "cannot open " + std::string(path) + ": " + db.error().message();
      return;
    }
    m_db.emplace(std::move(*db));
    // Opened like the pool's connections: read-write without SQLite's mutex, with writes refused
    // by query_only, a 5000 ms busy timeout and no checkpoint on close.
    if (sqlite3_open_v2(path, &m_bare, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      m_skip = "cannot open the bare connection";
      return;
    }
    sqlite3_busy_timeout(m_bare, 5000);
    sqlite3_db_config(m_bare, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(m_bare, "PRAGMA foreign_keys = ON; PRAGMA query_only = ON; ", nullptr, nullptr,
                 nullptr);
  }

  std::string m_skip;
  std::optional<db_core::Db> m_db;
  sqlite3 *m_bare = nullptr;
  std::unordered_map<std::string, sqlite3_stmt *> m_cache;
};

// Runs `query()` (a future of an expected) each iteration; stops the
// benchmark with the error when one fails.
template <typename Query> void run_pooled(benchmark::State &state, Query query) {
  // Stops the benchmark before any timing when setup failed.
  auto &dbs = Databases::get();
  if (const char *reason = dbs.skip_reason()) {
    state.SkipWithError(reason);
    return;
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    // get() blocks until the pool has produced the result.
    auto result = query(dbs.pool()).get();
    if (!result) {
      state.SkipWithError(result.error().message().c_str());
      return;
    }
    // List queries yield a container and count its elements. Single lookups yield an optional and
    // count 1 when found and 0 when not.
    if constexpr (requires { result->size(); }) {
      rows = result->size();
    } else {
      rows = result->has_value() ? 1 : 0;
    }
    benchmark::DoNotOptimize(result);
  }
  // Reports the last iteration's row count, so each pooled benchmark can be checked against its
  // bare twin.
  state.counters["rows"] = static_cast<double>(rows);
}

void run_bare(benchmark::State &state, const db_core::Statement &statement) {
  auto &dbs = Databases::get();
  if (const char *reason = dbs.skip_reason()) {
    state.SkipWithError(reason);
    return;
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    // Each call executes the same cached statement again.
    rows = dbs.run_bare(statement);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

namespace ops = db_app;
namespace st = db_app::detail;

// Each pair passes the same arguments, so the bare run executes exactly the statement the pooled
// call builds.
void list_pooled(benchmark::State &s) {
  run_pooled(s, [](auto &p) { return ops::list_sessions(p, std::nullopt, std::nullopt, 201, 0); });
}
void list_bare(benchmark::State &s) {
  run_bare(s, st::list_sessions_statement(std::nullopt, std::nullopt, 201, 0));
}
// Same listing, with "Sync" as the search text.
void list_search_pooled(benchmark::State &s) {
  run_pooled(s, [](auto &p) { return ops::list_sessions(p, "Sync", std::nullopt, 201, 0); });
}
void list_search_bare(benchmark::State &s) {
  run_bare(s, st::list_sessions_statement("Sync", std::nullopt, 201, 0));
}
void get_session_pooled(benchmark::State &s) {
  run_pooled(s, [](auto &p) { return ops::get_session(p, k_single); });
}
void get_session_bare(benchmark::State &s) { run_bare(s, st::get_session_statement(k_single)); }
void note_pooled(benchmark::State &s) {
  run_pooled(s, [](auto &p) { return ops::get_session_note(p, k_meeting); });
}
void note_bare(benchmark::State &s) { run_bare(s, st::get_session_note_statement(k_meeting)); }
void documents_pooled(benchmark::State &s) {
  run_pooled(s, [](auto &p) { return ops::list_session_documents(p, k_meeting); });
}
void documents_bare(benchmark::State &s) {
  run_bare(s, st::list_session_documents_statement(k_meeting));
}
void participants_pooled(benchmark::State &s) {
  run_pooled(s, [](auto &p) { return ops::list_session_participants(p, k_meeting); });
}
void participants_bare(benchmark::State &s) {
  run_bare(s, st::list_session_participants_statement(k_meeting));
}
void action_items_pooled(benchmark::State &s) {
  run_pooled(s, [](auto &p) { return ops::list_session_action_items(p, k_meeting); });
}
void action_items_bare(benchmark::State &s) {
  run_bare(s, st::list_session_action_items_statement(k_meeting));
}
void transcripts_pooled(benchmark::State &s) {
  run_pooled(s, [](auto &p) { return ops::list_session_transcripts(p, k_meeting); });
}
void transcripts_bare(benchmark::State &s) {
  run_bare(s, st::list_session_transcripts_statement(k_meeting));
}

} // namespace

// Bare is registered before pooled for each query, so the two appear side by side in the report.
BENCHMARK(list_bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(list_pooled)->Unit(benchmark::kMicrosecond);
BENCHMARK(list_search_bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(list_search_pooled)->Unit(benchmark::kMicrosecond);
BENCHMARK(get_session_bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(get_session_pooled)->Unit(benchmark::kMicrosecond);
BENCHMARK(note_bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(note_pooled)->Unit(benchmark::kMicrosecond);
BENCHMARK(documents_bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(documents_pooled)->Unit(benchmark::kMicrosecond);
BENCHMARK(participants_bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(participants_pooled)->Unit(benchmark::kMicrosecond);
BENCHMARK(action_items_bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(action_items_pooled)->Unit(benchmark::kMicrosecond);
BENCHMARK(transcripts_bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(transcripts_pooled)->Unit(benchmark::kMicrosecond);
