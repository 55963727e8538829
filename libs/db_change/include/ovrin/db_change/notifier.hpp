#pragma once

#include "ovrin/db_change/broadcast.hpp"
#include "ovrin/db_change/table_change.hpp"
#include "ovrin/db_change/tracker.hpp"

#include <sqlite3.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace ovrin::db_change {

// Keeps what a connection's hooks need alive for as long as the connection
// holds them; the pool releases it after closing the SQLite handle.
using HookHandle = std::shared_ptr<void>;

// The step the pool runs on each newly opened connection, on that
// connection's worker thread: installs the hooks and returns what must stay
// alive with them, or the failure's text.
using AfterConnect = std::function<std::expected<HookHandle, std::string>(sqlite3 *)>;

enum class InstallHooks { no, yes };

// Watches the connections of one pool for committed row changes and
// broadcasts one TableChange per changed table and commit. Nothing needs to
// subscribe; with no receiver, commits still count revisions. Thread-safe.
class ChangeNotifier {
public:
  static constexpr std::size_t k_channel_capacity = 256;

  // A notifier and the after-connect step for its pool; the step is empty
  // when the notifier was built without hooks.
  struct Built;

  // `build(InstallHooks::yes)`.
  [[nodiscard]] static Built create();

  // A new channel (without any receiver) and a new tracker, and the
  // after-connect step that installs the update, commit and rollback hooks
  // when `install_hooks` says so.
  [[nodiscard]] static Built build(InstallHooks install_hooks);

  // A receiver of every change published from now on.
  [[nodiscard]] Receiver<TableChange> subscribe() const { return m_change_sender.subscribe(); }

  [[nodiscard]] const std::shared_ptr<ChangeTracker> &change_tracker() const noexcept {
    return m_change_tracker;
  }

private:
  ChangeNotifier(Sender<TableChange> sender, std::shared_ptr<ChangeTracker> tracker)
      : m_change_sender(std::move(sender)), m_change_tracker(std::move(tracker)) {}

  // Declared in this order so that the sending end is released first.
  Sender<TableChange> m_change_sender;
  std::shared_ptr<ChangeTracker> m_change_tracker;
};

struct ChangeNotifier::Built {
  ChangeNotifier notifier;
  AfterConnect after_connect;
};

// Registers the update, commit and rollback hooks on `db`, replacing hooks
// registered earlier, all sharing one new HookState over `sender` and
// `tracker`. The returned handle owns that state; keep it until `db` is
// closed.
[[nodiscard]] HookHandle install_hooks(sqlite3 *db, const Sender<TableChange> &sender,
                                       const std::shared_ptr<ChangeTracker> &tracker);

} // namespace ovrin::db_change
