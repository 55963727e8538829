/*
 * Tests the change hooks end to end on in-memory SQLite connections, and the broadcast channel on
 * its own. Each hook case builds a fresh notifier and subscribes before opening connections. It
 * then runs statements and compares the drained messages, the tracker's map and its last revision.
 */
#include "ovrin/db_change/broadcast.hpp"
#include "ovrin/db_change/notifier.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ovrin::db_change {

// Lets gtest print a TableChange in failure output, with the kind as its underlying number.
void PrintTo(const TableChange &change, std::ostream *out) {
  *out << "{" << change.table << ", " << change.revision << ", " << static_cast<int>(change.kind)
       << "}";
}

namespace {

// A read-write in-memory connection with the notifier's after-connect step
// applied, as the pool applies it to its own connections.
class HookedConnection {
public:
  explicit HookedConnection(const AfterConnect &after_connect) {
    EXPECT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
    auto hooks = after_connect(m_db);
    EXPECT_TRUE(hooks.has_value());
    if (hooks) {
      m_hooks = *hooks;
    }
    // Tables a and b are watched; c in the attached database and temporary d are not. The setup
    // commits no row changes, so it uses no revision.
    exec("CREATE TABLE a(x INTEGER); CREATE TABLE b(x INTEGER); "
         "ATTACH ':memory:' AS other; CREATE TABLE other.c(x INTEGER); "
         "CREATE TEMP TABLE d(x INTEGER)");
  }
  ~HookedConnection() {
    // Closing before releasing the hook state keeps SQLite from holding a pointer to freed state.
    sqlite3_close(m_db);
    m_hooks.reset();
  }
  HookedConnection(const HookedConnection &) = delete;
  HookedConnection &operator=(const HookedConnection &) = delete;

  void exec(const std::string &sql) {
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << sql << ": " << (message != nullptr ? message : "");
    sqlite3_free(message);
  }

private:
  sqlite3 *m_db = nullptr;
  HookHandle m_hooks;
};

// Sorting by revision, then table, makes the comparison independent of send order.
[[nodiscard]] std::vector<TableChange> drain(Receiver<TableChange> &receiver) {
  std::vector<TableChange> out;
  while (auto change = receiver.try_recv()) {
    out.push_back(*change);
  }
  std::sort(out.begin(), out.end(), [](const TableChange &l, const TableChange &r) {
    return std::tie(l.revision, l.table) < std::tie(r.revision, r.table);
  });
  return out;
}

using Kind = TableChangeKind;
using Revisions = std::map<std::string, std::uint64_t, std::less<>>;

TEST(ChangeHooks, PublishOneChangePerTableAndCommit) {
  struct Case {
    const char *name;
    std::vector<std::string> first;  // statements on one connection
    std::vector<std::string> second; // then on another connection of the pool
    // Expected messages in the order drain returns them.
    std::vector<TableChange> changes;
    Revisions revisions;
  };
  // Example: insert, insert, delete on a in one transaction leave one delete at revision 1. In the
  // second case the first commit gives a and b revision 1, the other connection's commit gives a
  // revision 2.
  const Case cases[] = {
      {"insert then delete in one transaction is one delete",
       {"BEGIN; INSERT INTO a VALUES (1); INSERT INTO a VALUES (2); DELETE FROM a WHERE x = 1; "
        "COMMIT"},
       {},
       {{"a", 1, Kind::delete_}},
       {{"a", 1}}},
      {"commits on two connections get revisions 1 and 2",
       {"BEGIN; INSERT INTO a VALUES (1); INSERT INTO b VALUES (1); COMMIT"},
       {"BEGIN; INSERT INTO a VALUES (1); UPDATE a SET x = 2; COMMIT"},
       {{"a", 1, Kind::insert}, {"b", 1, Kind::insert}, {"a", 2, Kind::update}},
       {{"a", 2}, {"b", 1}}},
      {"a commit without changes uses no revision",
       {"BEGIN; COMMIT", "UPDATE a SET x = 1 WHERE 0", "INSERT INTO a VALUES (1)"},
       {},
       {{"a", 1, Kind::insert}},
       {{"a", 1}}},
      {"attached and temporary databases are not watched",
       {"INSERT INTO other.c VALUES (1)", "INSERT INTO d VALUES (1)", "INSERT INTO b VALUES (1)"},
       {},
       {{"b", 1, Kind::insert}},
       {{"b", 1}}},
      {"a rollback discards its changes",
       {"BEGIN; INSERT INTO a VALUES (1); ROLLBACK", "BEGIN; INSERT INTO b VALUES (1); COMMIT"},
       {"BEGIN; DELETE FROM b; ROLLBACK"},
       {{"b", 1, Kind::insert}},
       {{"b", 1}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto built = ChangeNotifier::create();
    ASSERT_TRUE(built.after_connect);
    // Subscribing before any connection opens lets the receiver see every commit.
    auto receiver = built.notifier.subscribe();
    HookedConnection first(built.after_connect);
    HookedConnection second(built.after_connect);
    for (const auto &sql : c.first) {
      first.exec(sql);
    }
    for (const auto &sql : c.second) {
      second.exec(sql);
    }
    EXPECT_EQ(drain(receiver), c.changes);
    EXPECT_EQ(built.notifier.change_tracker()->table_revisions(), c.revisions);
    // With no expected changes the counter must still be 0; otherwise it ends at the last
    // message's revision.
    EXPECT_EQ(built.notifier.change_tracker()->last_revision(),
              c.changes.empty() ? 0 : c.changes.back().revision);
  }
}

TEST(ChangeHooks, WithoutASubscriberCommitsStillCountRevisions) {
  auto built = ChangeNotifier::create();
  HookedConnection connection(built.after_connect);
  connection.exec("INSERT INTO a VALUES (1)");
  connection.exec("INSERT INTO a VALUES (2)");
  // Two autocommit inserts are two commits, so revisions 1 and 2 are used although every send is
  // dropped.
  EXPECT_EQ(built.notifier.change_tracker()->last_revision(), 2U);
  EXPECT_EQ(built.notifier.change_tracker()->table_revision("a"), 2U);
  EXPECT_EQ(built.notifier.change_tracker()->table_revision("b"), std::nullopt);
}

TEST(ChangeHooks, ATableNameThatIsNotUtf8IsRecordedAsEmpty) {
  auto built = ChangeNotifier::create();
  auto receiver = built.notifier.subscribe();
  HookedConnection connection(built.after_connect);
  // The quoted name holds the byte 0xFF, which never occurs in UTF-8, so the change is reported
  // with an empty table.
  connection.exec("CREATE TABLE \"t\xff\"(x); INSERT INTO \"t\xff\" VALUES (1)");
  EXPECT_EQ(drain(receiver), (std::vector<TableChange>{{"", 1, Kind::insert}}));
}

TEST(ChangeHooks, BuildingWithoutHooksGivesNoAfterConnectStep) {
  const auto built = ChangeNotifier::build(InstallHooks::no);
  EXPECT_FALSE(built.after_connect);
  EXPECT_EQ(built.notifier.change_tracker()->last_revision(), 0U);
}

TEST(Broadcast, EveryReceiverGetsEachMessageAndALaggingOneLosesTheOldest) {
  // With capacity 3, the slow receiver reads nothing while 1 to 5 are sent. It keeps 3, 4 and 5
  // and counts the two oldest as lagged.
  Sender<int> sender(3);
  EXPECT_FALSE(sender.send(0)); // nobody listens yet
  auto fast = sender.subscribe();
  auto slow = sender.subscribe();
  EXPECT_TRUE(sender.send(1));
  EXPECT_EQ(fast.try_recv(), 1);
  for (int i = 2; i <= 5; ++i) {
    EXPECT_TRUE(sender.send(i));
    EXPECT_EQ(fast.try_recv(), i);
  }
  std::vector<int> got;
  while (auto value = slow.try_recv()) {
    got.push_back(*value);
  }
  EXPECT_EQ(got, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(slow.lagged(), 2U);
  EXPECT_EQ(fast.lagged(), 0U);
  { auto dropped = sender.subscribe(); }
  EXPECT_TRUE(sender.send(6)); // the two live receivers remain
  EXPECT_EQ(ChangeNotifier::k_channel_capacity, 256U);
}

} // namespace
} // namespace ovrin::db_change
