/*
 * Keeps the pool-wide revision counter as an atomic read without the lock, and the
 * table-to-revision map under the mutex.
 */
#include "ovrin/db_change/tracker.hpp"

namespace ovrin::db_change {

std::uint64_t ChangeTracker::next_revision() noexcept {
  // fetch_add returns the previous value, so adding 1 gives 1 on the first call and 2 on the
  // second.
  return m_revision_counter.fetch_add(1, std::memory_order_acq_rel) + 1;
}

void ChangeTracker::record(const std::vector<std::string> &tables, std::uint64_t revision) {
  std::lock_guard lock(m_mutex);
  for (const auto &table : tables) {
    // A later revision overwrites the table's earlier one.
    m_table_revisions.insert_or_assign(table, revision);
  }
}

std::uint64_t ChangeTracker::last_revision() const noexcept {
  return m_revision_counter.load(std::memory_order_acquire);
}

std::optional<std::uint64_t> ChangeTracker::table_revision(std::string_view table) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_table_revisions.find(table);
  if (it == m_table_revisions.end()) {
    return std::nullopt;
  }
  return it->second;
}

std::map<std::string, std::uint64_t, std::less<>> ChangeTracker::table_revisions() const {
  std::lock_guard lock(m_mutex);
  return m_table_revisions;
}

} // namespace ovrin::db_change
