#include "connect.hpp"

#include "database_file.hpp"

#include "ovrin/text/utf8.hpp"
#include "pool_shared.hpp"
#include "sqlite_mutex.hpp"

#include <fmt/format.h>

#include <sqlite3.h>

#include <array>
#include <mutex>
#include <string_view>
#include <utility>

namespace ovrin::db_core::detail {

namespace {

// Sent in this order on every connection; nothing else is set, so the file
// keeps its own journal mode and other settings.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> k_pragmas{{
    {"foreign_keys", "ON"},
    {"query_only", "ON"},
}};

// Process-wide SQLite settings, made before SQLite starts (no-ops once it has
// started). SQLite's internal mutexes are ours (see install_sqlite_mutexes).
// Memory statistics are kept under one process-wide mutex that every
// allocation takes; with several connection workers running at once that lock
// is their main point of contention, and nothing here reads them. By default
// every new connection allocates its first twenty cache pages in one block and
// writes a header into each, which faults in all of that memory on the
// worker's fresh heap before a page is read; without that block, pages are
// allocated as the connection reads them.
void configure_sqlite() {
  static std::once_flag once;
  std::call_once(once, [] {
    (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    (void)install_sqlite_mutexes();
  });
}

// Made at start-up as well, so that the settings hold in every program that
// links this library, also one that uses SQLite itself before it opens a
// Db (a test creating its database file, a benchmark's bare statement).
[[maybe_unused]] const bool g_configured_at_start = (configure_sqlite(), true);

} // namespace

std::string pragma_batch() {
  std::string batch;
  for (const auto &[name, value] : k_pragmas) {
    batch += fmt::format("PRAGMA {} = {}; ", name, value);
  }
  return batch;
}

std::expected<Db, Error> connect_read_only(const std::filesystem::path &path,
                                           const PoolOptions &options, const AfterConnectWrap &wrap,
                                           std::size_t prepared_workers) {
  const std::string &name = path.native();
  if (!text::is_valid_utf8(name)) {
    return std::unexpected(Error::filename_not_utf8());
  }
  if (name.find('\0') != std::string::npos) {
    return std::unexpected(Error::filename_contains_nul());
  }
  // Every connection checks the file before it opens (Session::open_once),
  // so the first open reports a main file cut short beside a -wal here.
  const auto file = database_file(name);
  // Already done at start-up, unless a static initialiser elsewhere opens a
  // Db before this file's own has run.
  configure_sqlite();
  auto built = db_change::ChangeNotifier::create();
  ConnectSettings settings{name,
                           pragma_batch(),
                           options.busy_timeout_ms,
                           options.statement_cache_capacity,
                           wrap ? wrap(built.after_connect) : built.after_connect,
                           {},
                           {}};
  if (file) {
    settings.file = file->native();
    // A -wal file this pool's reads create is removed again when the pool
    // closes (see Session::close).
    std::error_code ec;
    const auto wal = wal_file(*file);
    if (!std::filesystem::exists(wal, ec) && !ec) {
      settings.created_wal = wal.native();
    }
  }
  Pool pool(std::make_shared<PoolShared>(std::move(settings), options));

  // Connecting the pool opens one connection and gives it back as idle, so
  // that open errors surface here.
  Promise<std::optional<Error>> connected;
  auto result = connected.get_future();
  auto request = std::make_shared<Request>();
  request->done = [connected](std::optional<Error> error) {
    connected.set_value(std::move(error));
  };
  pool.shared()->acquire(std::move(request));
  // Thread starts cost this process more than anything else it does before
  // its reads; made while the first connection opens, they overlap with it.
  pool.shared()->prepare_workers(prepared_workers);
  if (auto error = result.get()) {
    return std::unexpected(std::move(*error));
  }
  return Db{std::move(pool), std::move(built.notifier)};
}

PoolShared &pool_shared(const Pool &pool) { return *pool.shared(); }

} // namespace ovrin::db_core::detail
