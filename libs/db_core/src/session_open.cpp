#include "database_file.hpp"
#include "session.hpp"
#include "sqlite_error.hpp"

#include <algorithm>
#include <filesystem>
#include <thread>

namespace ovrin::db_core::detail {

namespace {

constexpr int k_open_flags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
constexpr std::chrono::milliseconds k_first_backoff{10};
// How many virtual-machine steps SQLite runs between two looks at the stop
// flags: a stopped statement ends within microseconds, and the look costs
// nothing measurable.
constexpr int k_progress_steps = 256;

} // namespace

std::optional<Error> Session::open_once(const ConnectSettings &settings) {
  // Checked before SQLite sees the file, at every open: the main file can
  // be cut short while a long-running pool still opens connections.
  if (!settings.file.empty() && truncated_beside_wal(settings.file)) {
    return Error::truncated_beside_wal();
  }
  sqlite3 *db = nullptr;
  // Read-write without CREATE: a missing file is an error and is never
  // created. Writes are refused by the query_only pragma rather than the
  // read-only flag, so that a WAL database is read the way any other reader
  // reads it, rebuilding its shared-memory index when needed.
  const int rc = sqlite3_open_v2(settings.path.c_str(), &db, k_open_flags, nullptr);
  if (rc != SQLITE_OK) {
    Error error = db != nullptr ? last_error(db) : Error::database(rc, sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return error;
  }
  // Closing the last connection of a WAL database would otherwise checkpoint
  // the WAL into the main file and delete the -wal and -shm files, which
  // would change the application's database. Set before anything else runs.
  const int ckpt_rc = sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (ckpt_rc != SQLITE_OK) {
    Error error = Error::database(ckpt_rc, sqlite3_errstr(ckpt_rc));
    sqlite3_close_v2(db);
    return error;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, settings.busy_timeout_ms);
  sqlite3_progress_handler(db, k_progress_steps, &Session::on_progress, this);
  if (sqlite3_exec(db, settings.pragmas.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    Error error = last_error(db);
    sqlite3_close_v2(db);
    return error;
  }
  m_db = db;
  m_created_wal = settings.created_wal;
  return std::nullopt;
}

int Session::on_progress(void *session) noexcept {
  return static_cast<const Session *>(session)->stopped() ? 1 : 0;
}

std::optional<Error> Session::open(const ConnectSettings &settings, Clock::time_point deadline) {
  const auto started = Clock::now();
  const auto max_backoff =
      std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - started) / 5,
               std::chrono::milliseconds(0));
  auto backoff = std::min(k_first_backoff, max_backoff);
  while (true) {
    if (Clock::now() >= deadline) {
      return Error::pool_timed_out();
    }
    if (auto error = open_once(settings)) {
      return error;
    }
    if (!settings.after_connect) {
      return std::nullopt;
    }
    auto hooks = settings.after_connect(m_db);
    if (hooks) {
      m_hooks = std::move(*hooks);
      return std::nullopt;
    }
    // The step failed: this connection is given up and a new one is opened
    // after a pause, until the deadline.
    close();
    if (Clock::now() + backoff >= deadline) {
      return Error::pool_timed_out();
    }
    std::this_thread::sleep_for(backoff);
    backoff = std::min(backoff * 2, max_backoff);
  }
}

void Session::close() noexcept {
  m_cache.clear();
  if (m_db != nullptr) {
    std::error_code ec;
    // Only a -wal file this pool's reads created can be removed on close, and
    // only by the last connection: the sessions then close one at a time so
    // that the last one sees itself as the last. While no such file exists
    // (a rollback-journal database, or a WAL database whose -wal was there
    // before), no close can remove anything and the handles close in
    // parallel. The file is never created by a closing connection, so a
    // session that finds none cannot turn into the last one of a WAL file.
    std::unique_lock<std::mutex> one_at_a_time;
    const bool may_remove =
        !m_created_wal.empty() && std::filesystem::exists(m_created_wal, ec) && !ec;
    if (may_remove && m_shared != nullptr) {
      one_at_a_time = std::unique_lock(m_shared->close_mutex);
    }
    if (may_remove && std::filesystem::file_size(m_created_wal, ec) == 0 && !ec) {
      // No frames: the close-time checkpoint copies nothing, and only the
      // last connection to the file (ours) removes the -wal and -shm.
      sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
  }
  m_hooks.reset();
}

} // namespace ovrin::db_core::detail
