#pragma once

#include "ovrin/db_change/notifier.hpp"
#include "ovrin/db_core/error.hpp"
#include "ovrin/db_core/pool.hpp"
#include "ovrin/db_core/row.hpp"
#include "pool_options.hpp"
#include "statement_cache.hpp"

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

namespace ovrin::db_core::detail {

// What the sessions of one pool share: the flag that stops all of them when
// the pool goes away, and a lock that lets only one of them close its handle
// at a time, so that the one closing last sees itself as the last
// connection (only that one may remove an empty -wal and the -shm).
struct SessionsShared {
  std::atomic<bool> closing{false};
  std::mutex close_mutex;
};

// The SQLite side of one connection: its handle, statement cache and hooks.
// Lives on the connection's worker thread and is used only there, except for
// the two stop flags it watches, which other threads set.
class Session {
public:
  // `shared` (may be null) belongs to the session's pool and outlives it.
  explicit Session(std::size_t cache_capacity, SessionsShared *shared = nullptr)
      : m_shared(shared), m_cache(cache_capacity) {}
  ~Session() { close(); }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  // Opens and sets up the connection: open, no checkpoint on close, extended
  // result codes, busy timeout, the pragma batch, then the after-connect
  // step. Open and pragma failures are returned at once; a failing
  // after-connect step closes the handle and starts again after a growing
  // pause until `deadline`, then gives the pool time-out.
  [[nodiscard]] std::optional<Error> open(const ConnectSettings &settings,
                                          Clock::time_point deadline);

  // Runs `statement`, handing each row (at most `max_rows`, 0: all) to
  // `sink`; returns the first failure. The statement is reset afterwards,
  // so the connection is ready for the next one. Once a watched stop flag is
  // set, SQLite is interrupted (checked every few hundred virtual-machine
  // steps) and no further row is decoded; the run ends with SQLite's
  // interrupt error.
  [[nodiscard]] std::optional<Error> run(const Statement &statement, std::size_t max_rows,
                                         const Pool::RowSink &sink);

  [[nodiscard]] sqlite3 *handle() const noexcept { return m_db; }

  // Watches `stop` (may be null) as well during the runs that follow.
  void watch(const std::atomic<bool> *stop) noexcept { m_stop = stop; }

  // True once a watched flag is set.
  [[nodiscard]] bool stopped() const noexcept {
    return (m_stop != nullptr && m_stop->load(std::memory_order_relaxed)) ||
           (m_shared != nullptr && m_shared->closing.load(std::memory_order_relaxed));
  }

  // Finalizes the cached statements, closes the handle, then releases the
  // hooks' state. When the -wal file this pool's reads created is still
  // empty, SQLite's own close is allowed to remove it and the -shm again.
  // The sessions of one pool close one at a time.
  void close() noexcept;

private:
  [[nodiscard]] std::optional<Error> open_once(const ConnectSettings &settings);
  static int on_progress(void *session) noexcept;

  sqlite3 *m_db = nullptr;
  SessionsShared *m_shared = nullptr;
  const std::atomic<bool> *m_stop = nullptr;
  std::string m_created_wal;
  StatementCache m_cache;
  db_change::HookHandle m_hooks;
};

} // namespace ovrin::db_core::detail
