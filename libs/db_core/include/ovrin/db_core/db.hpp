#pragma once

#include "ovrin/db_change/notifier.hpp"
#include "ovrin/db_core/error.hpp"
#include "ovrin/db_core/pool.hpp"

#include <cstddef>
#include <expected>
#include <filesystem>

namespace ovrin::db_core {

// The open database: a connection pool whose every connection is query-only
// and carries the change hooks, plus the change notifier that keeps the hooks'
// shared state alive. Shared read-only between threads (through shared_ptr in
// the front ends); queries only borrow `pool`.
struct Db {
  Pool pool;
  db_change::ChangeNotifier change_notifier;

  // Opens the existing SQLite file at `path` (never creating it) and connects
  // one pooled connection at once, so that open errors surface here. Returns the
  // driver's error unchanged on failure; nothing stays open then.
  [[nodiscard]] static std::expected<Db, Error>
  connect_local_read_only(const std::filesystem::path &path);

  // As above, for a caller that will run `parallel_reads` reads at once: while
  // the first connection opens, the worker threads of up to
  // `parallel_reads - 1` further connections start, so that they are running
  // when those reads need their connections. No further connection is opened
  // before a read needs it; the prepared threads end with the pool.
  [[nodiscard]] static std::expected<Db, Error>
  connect_local_read_only(const std::filesystem::path &path, std::size_t parallel_reads);
};

} // namespace ovrin::db_core
