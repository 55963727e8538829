#pragma once

#include "ovrin/db_change/broadcast.hpp"
#include "ovrin/db_change/table_change.hpp"
#include "ovrin/db_change/tracker.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ovrin::db_change {

// The state the three hooks of one connection share: the tables changed by
// the connection's open transaction, and where commits are counted and
// published. The hooks call it on the connection's worker thread; each
// operation holds its lock only for its map access, and none is held while
// sending. Thread-safe.
class HookState {
public:
  HookState(Sender<TableChange> sender, std::shared_ptr<ChangeTracker> tracker);

  // Notes `kind` as the latest change of `table` in the open transaction.
  void record(std::string table, TableChangeKind kind);

  // Publishes the open transaction's changes: one new revision for the whole
  // commit, recorded for every changed table, and one TableChange per table.
  // A commit that changed nothing uses no revision and sends nothing.
  void flush();

  // Forgets the open transaction's changes (rollback).
  void clear();

private:
  Sender<TableChange> m_sender;
  std::shared_ptr<ChangeTracker> m_tracker;
  std::mutex m_mutex;
  std::map<std::string, TableChangeKind> m_pending;
};

} // namespace ovrin::db_change
