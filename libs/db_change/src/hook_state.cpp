/*
 * Buffers one connection's row changes per table, keeping only the last kind, until its
 * transaction ends. flush takes the buffer, draws one revision from the shared tracker, records it
 * for each table, then sends one change per table. clear drops the buffer.
 */
#include "ovrin/db_change/hook_state.hpp"

#include <utility>
#include <vector>

namespace ovrin::db_change {

HookState::HookState(Sender<TableChange> sender, std::shared_ptr<ChangeTracker> tracker)
    : m_sender(std::move(sender)), m_tracker(std::move(tracker)) {}

void HookState::record(std::string table, TableChangeKind kind) {
  std::lock_guard lock(m_mutex);
  m_pending.insert_or_assign(std::move(table), kind);
}

void HookState::flush() {
  std::map<std::string, TableChangeKind> taken;
  {
    std::lock_guard lock(m_mutex);
    // Swapping under the lock and working outside it keeps the tracker and sender calls out of
    // this mutex.
    taken.swap(m_pending);
  }
  if (taken.empty()) {
    return;
  }
  // An empty buffer returned above, so a commit without row changes uses no revision.
  const std::uint64_t revision = m_tracker->next_revision();
  std::vector<std::string> tables;
  tables.reserve(taken.size());
  for (const auto &entry : taken) {
    tables.push_back(entry.first);
  }
  m_tracker->record(tables, revision);
  for (auto &[table, kind] : taken) {
    // Nobody listening is the normal case; the message is simply dropped.
    (void)m_sender.send(TableChange{table, revision, kind});
  }
}

void HookState::clear() {
  std::lock_guard lock(m_mutex);
  m_pending.clear();
}

} // namespace ovrin::db_change
