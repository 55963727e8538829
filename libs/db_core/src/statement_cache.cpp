/*
 * Keeps one connection's prepared statements in least-recently-used order. A list owns each text
 * and handle, most recently used first, and a map keyed by views of those texts points at the list
 * nodes. A hit moves its node to the front; a miss prepares the statement and evicts the back node
 * when the cache is full.
 */
#include "statement_cache.hpp"

#include "sqlite_error.hpp"

#include <climits>

namespace ovrin::db_core::detail {

std::expected<sqlite3_stmt *, Error> StatementCache::get(sqlite3 *db, const std::string &sql) {
  if (const auto it = m_index.find(sql); it != m_index.end()) {
    m_order.splice(m_order.begin(), m_order, it->second);
    return it->second->second;
  }
  // The prepare call takes the length as an int.
  if (sql.size() >= static_cast<std::size_t>(INT_MAX)) {
    return std::unexpected(Error::database(SQLITE_TOOBIG, sqlite3_errstr(SQLITE_TOOBIG)));
  }
  sqlite3_stmt *stmt = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(last_error(db));
  }
  // A text without any statement is not cached, so it is prepared again at each call.
  if (stmt == nullptr) {
    return nullptr;
  }
  if (m_order.size() == m_capacity) {
    // The index entry goes first, because its key views the string of the node popped below.
    m_index.erase(m_order.back().first);
    sqlite3_finalize(m_order.back().second);
    m_order.pop_back();
  }
  m_order.emplace_front(sql, stmt);
  m_index.emplace(m_order.front().first, m_order.begin());
  return stmt;
}

void StatementCache::clear() noexcept {
  m_index.clear();
  for (auto &entry : m_order) {
    sqlite3_finalize(entry.second);
  }
  m_order.clear();
}

} // namespace ovrin::db_core::detail
