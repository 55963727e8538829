/*
 * Builds and fills SQLite fixture databases for tests, plus the folder and file helpers used
 * around them. TempDir makes a unique folder with mkdtemp and deletes it on destruction. FixtureDb
 * opens one read-write connection and loads the schema in one transaction. Its row helpers merge
 * per-table defaults with a test's overrides and pass the result to insert, which builds an INSERT
 * with one placeholder per bound cell and writes Sql cells in as text. Failures go through
 * ADD_FAILURE and the call returns, so exec and insert after a failed open or after close only add
 * further failures.
 */
#include "support/fixture_db.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace ovrin::test {

TempDir::TempDir() {
  // mkdtemp rewrites the trailing XXXXXX in place, which is why a mutable std::string buffer is
  // passed through data().
  std::string pattern = (std::filesystem::temp_directory_path() / "ovrin-test-XXXXXX").string();
  // A failure marks the test failed but construction goes on, so m_path is set to a folder that
  // may not exist.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
  }
  m_path = pattern;
}

TempDir::~TempDir() {
  // Errors from both cleanup calls land here and are dropped, so the destructor never throws, even
  // when the folder is already gone.
  std::error_code ignored;
  // A test may have taken write permission away; give it back so removal works.
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  // The permission added above applies to m_path itself only; remove_all then deletes the whole
  // tree.
  std::filesystem::remove_all(m_path, ignored);
}

std::string read_file(const std::filesystem::path &path) {
  // Binary mode keeps every byte unchanged, so comparisons of database and -wal contents are
  // byte-exact.
  std::ifstream in(path, std::ios::binary);
  // If the file cannot be opened, the stream is in a failed state and the iterator pair yields an
  // empty string rather than an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> list_dir(const std::filesystem::path &dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overload turns a missing or unreadable folder into an empty loop instead of an
  // exception, so the result is then an empty vector.
  for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorting removes the filesystem's own ordering, so two listings of an unchanged folder compare
  // equal.
  std::sort(names.begin(), names.end());
  return names;
}

FixtureDb::FixtureDb(std::filesystem::path path) : m_path(std::move(path)) {
  // Refusing an existing file keeps the schema script away from old content; m_db stays null, so
  // every later exec or insert only reports a failure.
  if (std::filesystem::exists(m_path)) {
    ADD_FAILURE() << "fixture database exists already: " << m_path;
    return;
  }
  if (sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    ADD_FAILURE() << "cannot create fixture database " << m_path << ": " << sqlite3_errmsg(m_db);
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed here
    // before m_db is cleared.
    sqlite3_close(m_db);
    m_db = nullptr;
    return;
  }
  const std::string schema = read_file(std::filesystem::path(OVRIN_FIXTURES_DIR) / "schema.sql");
  // An empty schema only adds a failure; the empty transaction still runs, leaving a database
  // without tables.
  if (schema.empty()) {
    ADD_FAILURE() << "cannot read " << OVRIN_FIXTURES_DIR << "/schema.sql";
  }
  // Fixture files need no durability; without syncing they build many times faster.
  exec("PRAGMA synchronous = OFF;");
  // The whole script runs between one BEGIN and COMMIT, so it is applied as a single transaction
  // rather than one per statement.
  exec("BEGIN;\n" + schema + "\nCOMMIT;");
}

FixtureDb::~FixtureDb() { close(); }

// Clearing m_db after closing lets close run twice, so the destructor can call it after a test has
// already closed the connection.
void FixtureDb::close() {
  if (m_db != nullptr) {
    sqlite3_close(m_db);
    m_db = nullptr;
  }
}

void FixtureDb::exec(std::string_view sql) {
  if (m_db == nullptr) {
    ADD_FAILURE() << "fixture database is not open: " << m_path;
    return;
  }
  char *message = nullptr;
  // The string_view is copied into a std::string because sqlite3_exec needs a NUL-terminated
  // string. sqlite3_exec runs the statements in order and stops at the first error.
  if (sqlite3_exec(m_db, std::string(sql).c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    ADD_FAILURE() << "fixture SQL failed: " << (message ? message : "?") << "\n" << sql;
  }
  // sqlite3_free does nothing with a null pointer, so the message is freed whether or not an error
  // occurred.
  sqlite3_free(message);
}

// The table name is put into the SQL text without quoting, so it must be a plain identifier.
void FixtureDb::drop_table(std::string_view table) { exec(fmt::format("DROP TABLE {};", table)); }

namespace {

// Maps each Cell alternative to the matching SQLite bind call at a 1-based index. Sql has no
// branch because insert never binds Sql cells.
void bind(sqlite3_stmt *stmt, int index, const Cell &cell) {
  std::visit(
      [&](const auto &v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Cell::Null>) {
          sqlite3_bind_null(stmt, index);
        } else if constexpr (std::is_same_v<V, std::int64_t>) {
          sqlite3_bind_int64(stmt, index, v);
        } else if constexpr (std::is_same_v<V, double>) {
          sqlite3_bind_double(stmt, index, v);
        } else if constexpr (std::is_same_v<V, std::string>) {
          // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the Cell need not
          // outlive the statement. The explicit length keeps embedded NUL bytes.
          sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if constexpr (std::is_same_v<V, Cell::Blob>) {
          sqlite3_bind_blob64(stmt, index, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
        }
      },
      cell.value());
}

} // namespace

void FixtureDb::insert(std::string_view table, const Columns &columns) {
  if (m_db == nullptr) {
    ADD_FAILURE() << "fixture database is not open: " << m_path;
    return;
  }
  std::string names;
  std::string values;
  for (const auto &[name, cell] : columns) {
    // Example: {id:"m1"}, {created_at: Cell::sql("datetime('now')")}, {title:"T"} gives INSERT
    // INTO t (id, created_at, title) VALUES (?, datetime('now'), ?).
    names += (names.empty() ? "" : ", ") + name;
    values += values.empty() ? "" : ", ";
    if (const auto *sql = std::get_if<Cell::Sql>(&cell.value())) {
      values += sql->expr;
    } else {
      values += "?";
    }
  }
  const std::string sql = fmt::format("INSERT INTO {} ({}) VALUES ({})", table, names, values);
  sqlite3_stmt *stmt = nullptr;
  // An empty Columns list produces "() VALUES ()", which fails to prepare and is reported here.
  if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "fixture insert failed: " << sqlite3_errmsg(m_db) << "\n" << sql;
    return;
  }
  // Only non-Sql cells get a placeholder, so the counter advances only for them and follows the ?
  // order of the first loop. In the example above, id binds to 1 and title to 2.
  int index = 0;
  for (const auto &column : columns) {
    if (!std::holds_alternative<Cell::Sql>(column.second.value())) {
      bind(stmt, ++index, column.second);
    }
  }
  // A single-row INSERT finishes with SQLITE_DONE. Anything else, such as a constraint violation,
  // is reported with SQLite's message.
  if (sqlite3_step(stmt) != SQLITE_DONE) {
    ADD_FAILURE() << "fixture insert failed: " << sqlite3_errmsg(m_db) << "\n" << sql;
  }
  // The statement is finalized on both the success and failure paths once preparing it has
  // succeeded.
  sqlite3_finalize(stmt);
}

// defaults is taken by value, so merging changes a private copy. An override replaces the first
// column of the same name in place, keeping its position. An unknown name is appended. When an
// override name repeats, the later value wins.
void FixtureDb::insert_with_defaults(std::string_view table, Columns defaults,
                                     const Columns &overrides) {
  for (const auto &[name, cell] : overrides) {
    auto it = std::find_if(defaults.begin(), defaults.end(),
                           [&](const auto &column) { return column.first == name; });
    if (it != defaults.end()) {
      it->second = cell;
    } else {
      defaults.emplace_back(name, cell);
    }
  }
  insert(table, defaults);
}

// Adds a sessions row; id "m1" gives title "Meeting m1" and slug "m1". Example: overrides
// {{"status","draft"},{"deleted_at",nullptr}} replace status in place and append deleted_at as
// NULL.
void FixtureDb::meeting(std::string_view id, const Columns &overrides) {
  insert_with_defaults("sessions",
                       {{"id", id},
                        {"workspace_id", "ws-1"},
                        {"owner_user_id", "user-1"},
                        {"title", fmt::format("Meeting {}", id)},
                        {"title_is_default", 0},
                        {"kind", "meeting"},
                        {"status", "completed"},
                        {"created_at", "2024-01-01T09:00:00Z"},
                        {"updated_at", "2024-01-01T10:00:00Z"},
                        {"started_at", "2024-01-01T09:00:00Z"},
                        {"ended_at", "2024-01-01T09:30:00Z"},
                        {"timezone", "UTC"},
                        {"language", "en"},
                        {"event_id", ""},
                        {"external_event_id", ""},
                        {"external_provider", ""},
                        {"series_id", ""},
                        {"source_apps_json", "[]"},
                        {"event_json", "{}"},
                        {"folder_path", ""},
                        {"slug", id},
                        {"metadata_json", "{}"}},
                       overrides);
}

// Adds a session_documents row for session_id, by default a markdown note with sort_order 0.
void FixtureDb::document(std::string_view id, std::string_view session_id,
                         const Columns &overrides) {
  insert_with_defaults("session_documents",
                       {{"id", id},
                        {"workspace_id", "ws-1"},
                        {"session_id", session_id},
                        {"kind", "note"},
                        {"template_id", ""},
                        {"title", "Notes"},
                        {"body_format", "markdown"},
                        {"body", "Some notes."},
                        {"source_hash", ""},
                        {"generation_metadata_json", "{}"},
                        {"sort_order", 0},
                        {"created_by", "user-1"},
                        {"updated_by", "user-1"},
                        {"created_at", "2024-01-01T09:00:00Z"},
                        {"updated_at", "2024-01-01T10:00:00Z"}},
                       overrides);
}

// Adds a session_participants row named "Person <id>" with role attendee and source calendar.
void FixtureDb::participant(std::string_view id, std::string_view session_id,
                            const Columns &overrides) {
  insert_with_defaults("session_participants",
                       {{"id", id},
                        {"workspace_id", "ws-1"},
                        {"owner_user_id", "user-1"},
                        {"session_id", session_id},
                        {"human_id", ""},
                        {"display_name", fmt::format("Person {}", id)},
                        {"email", ""},
                        {"role", "attendee"},
                        {"source", "calendar"},
                        {"metadata_json", "{}"},
                        {"created_at", "2024-01-01T09:00:00Z"},
                        {"updated_at", "2024-01-01T09:00:00Z"}},
                       overrides);
}

// Adds a humans row named "Human <id>" with empty email, job title and organization.
void FixtureDb::human(std::string_view id, const Columns &overrides) {
  insert_with_defaults("humans",
                       {{"id", id},
                        {"workspace_id", "ws-1"},
                        {"name", fmt::format("Human {}", id)},
                        {"email", ""},
                        {"job_title", ""},
                        {"organization_id", ""},
                        {"created_at", "2024-01-01T09:00:00Z"},
                        {"updated_at", "2024-01-01T09:00:00Z"}},
                       overrides);
}

// Adds an organizations row named "Organization <id>".
void FixtureDb::organization(std::string_view id, const Columns &overrides) {
  insert_with_defaults("organizations",
                       {{"id", id},
                        {"workspace_id", "ws-1"},
                        {"name", fmt::format("Organization {}", id)},
                        {"created_at", "2024-01-01T09:00:00Z"},
                        {"updated_at", "2024-01-01T09:00:00Z"}},
                       overrides);
}

// Adds an open action_items row; completed_at defaults to nullptr, which becomes SQL NULL rather
// than empty text.
void FixtureDb::action_item(std::string_view id, std::string_view session_id,
                            const Columns &overrides) {
  insert_with_defaults("action_items",
                       {{"id", id},
                        {"workspace_id", "ws-1"},
                        {"session_id", session_id},
                        {"source_type", "note"},
                        {"source_id", ""},
                        {"source_order", 0},
                        {"assignee_human_id", ""},
                        {"status", "open"},
                        {"text", fmt::format("Action {}", id)},
                        {"body_json", "{}"},
                        {"due_at", ""},
                        {"completed_at", nullptr},
                        {"created_by", "user-1"},
                        {"updated_by", "user-1"},
                        {"metadata_json", "{}"},
                        {"created_at", "2024-01-01T09:00:00Z"},
                        {"updated_at", "2024-01-01T09:00:00Z"}},
                       overrides);
}

// Adds a transcripts row covering 0 to 60000 milliseconds, with empty word and speaker-hint
// arrays.
void FixtureDb::transcript(std::string_view id, std::string_view session_id,
                           const Columns &overrides) {
  insert_with_defaults("transcripts",
                       {{"id", id},
                        {"workspace_id", "ws-1"},
                        {"owner_user_id", "user-1"},
                        {"session_id", session_id},
                        {"source", "microphone"},
                        {"provider", "local"},
                        {"model", "base"},
                        {"language", "en"},
                        {"started_at_ms", 0},
                        {"ended_at_ms", 60000},
                        {"audio_attachment_id", ""},
                        {"memo", ""},
                        {"words_json", "[]"},
                        {"speaker_hints_json", "[]"},
                        {"metadata_json", "{}"},
                        {"created_at", "2024-01-01T09:00:00Z"},
                        {"updated_at", "2024-01-01T09:00:00Z"}},
                       overrides);
}

} // namespace ovrin::test
