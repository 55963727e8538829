// SQLite's internal mutexes as this library provides them: the library
// installs them at start-up, so the whole test binary runs on them and every
// pool test, under the sanitizers too, exercises them beneath SQLite.

#include "sqlite_mutex.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ovrin::db_core {
namespace {

TEST(SqliteMutexes, AreTheOnesSqliteRunsOn) {
  // Installed by the library's start-up (at the latest by the first open,
  // which in this binary comes before any other use of SQLite).
  ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
  const auto &methods = detail::sqlite_mutex_methods();
  for (int id : {SQLITE_MUTEX_STATIC_MAIN, SQLITE_MUTEX_STATIC_VFS1}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(sqlite3_mutex_alloc(id), methods.xMutexAlloc(id));
  }
  // Once SQLite runs, the configuration is closed.
  EXPECT_FALSE(detail::install_sqlite_mutexes());
}

TEST(SqliteMutexes, StaticOnesAreOnePerIdAndUnknownIdsHaveNone) {
  const auto &methods = detail::sqlite_mutex_methods();
  std::set<sqlite3_mutex *> seen;
  for (int id = SQLITE_MUTEX_STATIC_MAIN; id <= SQLITE_MUTEX_STATIC_VFS3; ++id) {
    SCOPED_TRACE(id);
    sqlite3_mutex *mutex = methods.xMutexAlloc(id);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(methods.xMutexAlloc(id), mutex);
    EXPECT_TRUE(seen.insert(mutex).second);
    methods.xMutexFree(mutex); // a no-op for a static mutex
    EXPECT_EQ(methods.xMutexAlloc(id), mutex);
  }
  EXPECT_EQ(methods.xMutexAlloc(SQLITE_MUTEX_STATIC_VFS3 + 1), nullptr);
  EXPECT_EQ(methods.xMutexAlloc(-1), nullptr);
}

// Whether another thread can take `mutex` right now (and lets it go again).
bool free_for_others(const sqlite3_mutex_methods &methods, sqlite3_mutex *mutex) {
  bool taken = false;
  std::thread([&] {
    taken = methods.xMutexTry(mutex) == SQLITE_OK;
    if (taken) {
      methods.xMutexLeave(mutex);
    }
  }).join();
  return taken;
}

TEST(SqliteMutexes, RecursiveOnesNestForTheirHolderOnly) {
  struct Case {
    std::string name;
    int type;
  };
  const std::vector<Case> cases = {
      {"recursive", SQLITE_MUTEX_RECURSIVE},
      {"fast", SQLITE_MUTEX_FAST},
      {"static", SQLITE_MUTEX_STATIC_APP1},
  };
  const auto &methods = detail::sqlite_mutex_methods();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    sqlite3_mutex *mutex = methods.xMutexAlloc(c.type);
    ASSERT_NE(mutex, nullptr);
    EXPECT_TRUE(methods.xMutexNotheld(mutex));
    methods.xMutexEnter(mutex);
    EXPECT_TRUE(methods.xMutexHeld(mutex));
    EXPECT_FALSE(free_for_others(methods, mutex));
    if (c.type == SQLITE_MUTEX_RECURSIVE) {
      // Entered again by its holder, it is free only after as many leaves.
      EXPECT_EQ(methods.xMutexTry(mutex), SQLITE_OK);
      methods.xMutexEnter(mutex);
      methods.xMutexLeave(mutex);
      methods.xMutexLeave(mutex);
      EXPECT_TRUE(methods.xMutexHeld(mutex));
      EXPECT_FALSE(free_for_others(methods, mutex));
    }
    methods.xMutexLeave(mutex);
    EXPECT_TRUE(methods.xMutexNotheld(mutex));
    EXPECT_TRUE(free_for_others(methods, mutex));
    methods.xMutexFree(mutex);
  }
}

TEST(SqliteMutexes, KeepThreadsThatContendOutOfEachOthersSections) {
  const auto &methods = detail::sqlite_mutex_methods();
  sqlite3_mutex *mutex = methods.xMutexAlloc(SQLITE_MUTEX_FAST);
  ASSERT_NE(mutex, nullptr);
  constexpr int k_threads = 4;
  constexpr int k_rounds = 20000;
  long counter = 0; // guarded by the mutex alone
  int inside = 0;
  std::atomic<bool> overlapped = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < k_threads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < k_rounds; ++i) {
        methods.xMutexEnter(mutex);
        if (++inside != 1) {
          overlapped = true;
        }
        ++counter;
        --inside;
        methods.xMutexLeave(mutex);
      }
    });
  }
  for (auto &thread : threads) {
    thread.join();
  }
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(counter, long{k_threads} * k_rounds);
  methods.xMutexFree(mutex);
}

} // namespace
} // namespace ovrin::db_core
