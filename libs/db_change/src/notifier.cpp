/*
 * Connects a connection's SQLite update, commit and rollback hooks to its own HookState. on_update
 * maps the operation to a change kind and records changes to the main database only. on_commit
 * flushes and on_rollback clears. build makes one sender and one tracker per notifier and, when
 * hooks are wanted, an after-connect step whose hook states all share them.
 */
#include "ovrin/db_change/notifier.hpp"

#include "ovrin/db_change/hook_state.hpp"
#include "utf8_check.hpp"

#include <cstring>
#include <string_view>

namespace ovrin::db_change {

namespace {

void on_update(void *arg, int op, const char *db_name, const char *table, sqlite3_int64) {
  TableChangeKind kind{};
  switch (op) {
  case SQLITE_INSERT:
    kind = TableChangeKind::insert;
    break;
  case SQLITE_UPDATE:
    kind = TableChangeKind::update;
    break;
  case SQLITE_DELETE:
    kind = TableChangeKind::delete_;
    break;
  default:
    // Any other operation code is ignored.
    return;
  }
  // Attached and temporary databases are not watched.
  if (db_name == nullptr || std::strcmp(db_name, "main") != 0) {
    return;
  }
  // A name that is not valid UTF-8 becomes the empty string, so the commit is still counted and
  // reported.
  std::string_view name = table == nullptr ? std::string_view() : std::string_view(table);
  if (!detail::is_utf8(name)) {
    name = {};
  }
  static_cast<HookState *>(arg)->record(std::string(name), kind);
}

int on_commit(void *arg) {
  static_cast<HookState *>(arg)->flush();
  return 0; // never turn the commit into a rollback
}

void on_rollback(void *arg) { static_cast<HookState *>(arg)->clear(); }

} // namespace

ChangeNotifier::Built ChangeNotifier::create() { return build(InstallHooks::yes); }

ChangeNotifier::Built ChangeNotifier::build(InstallHooks install) {
  // The channel starts without a receiver: only subscribers added later get
  // messages.
  Sender<TableChange> sender(k_channel_capacity);
  auto tracker = std::make_shared<ChangeTracker>();
  AfterConnect after_connect;
  if (install == InstallHooks::yes) {
    after_connect = [sender, tracker](sqlite3 *db) -> std::expected<HookHandle, std::string> {
      return install_hooks(db, sender, tracker);
    };
  }
  return Built{ChangeNotifier(std::move(sender), std::move(tracker)), std::move(after_connect)};
}

HookHandle install_hooks(sqlite3 *db, const Sender<TableChange> &sender,
                         const std::shared_ptr<ChangeTracker> &tracker) {
  // SQLite gets only a raw pointer to the state; the returned handle owns it, so the handle must
  // live as long as the hooks stay on db.
  auto state = std::make_shared<HookState>(sender, tracker);
  sqlite3_update_hook(db, on_update, state.get());
  sqlite3_commit_hook(db, on_commit, state.get());
  sqlite3_rollback_hook(db, on_rollback, state.get());
  return state;
}

} // namespace ovrin::db_change
