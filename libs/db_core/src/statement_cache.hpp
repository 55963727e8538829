#pragma once

#include "ovrin/db_core/error.hpp"

#include <sqlite3.h>

#include <cassert>
#include <cstddef>
#include <expected>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace ovrin::db_core::detail {

// The prepared statements of one connection, keyed by their text, at most
// `capacity` of them; the least recently used one is finalized to make room.
// Used only on the connection's worker thread.
class StatementCache {
public:
  explicit StatementCache(std::size_t capacity) : m_capacity(capacity) { assert(capacity > 0); }
  ~StatementCache() { clear(); }
  StatementCache(const StatementCache &) = delete;
  StatementCache &operator=(const StatementCache &) = delete;

  // The prepared statement for `sql` on `db`, preparing and keeping it when
  // it is not cached yet. A text without any statement gives nullptr. A
  // failed prepare gives SQLite's error and caches nothing.
  [[nodiscard]] std::expected<sqlite3_stmt *, Error> get(sqlite3 *db, const std::string &sql);

  // Finalizes every cached statement.
  void clear() noexcept;

  [[nodiscard]] std::size_t size() const noexcept { return m_order.size(); }

private:
  using Entry = std::pair<std::string, sqlite3_stmt *>;
  const std::size_t m_capacity;
  std::list<Entry> m_order; // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> m_index;
};

} // namespace ovrin::db_core::detail
