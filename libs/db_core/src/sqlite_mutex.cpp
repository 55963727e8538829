#include "sqlite_mutex.hpp"

#include "ovrin/db_core/wait_word.hpp"

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <functional>
#include <new>
#include <pthread.h>

// SQLite declares this type and leaves its definition to the mutex
// implementation in use. One per cache line: the static ones sit side by side
// and are taken by different threads at once.
struct alignas(64) sqlite3_mutex {
  ovrin::db_core::detail::SpinMutex lock;
  // The holding thread, or none. Each thread compares it with itself only, and
  // a holder clears it before it lets go, so no thread ever reads its own id
  // here unless it holds the mutex.
  std::atomic<pthread_t> owner{};
  int depth = 0; // guarded by `lock`
  bool recursive = false;
};

namespace ovrin::db_core::detail {

namespace {

// SQLITE_MUTEX_STATIC_MAIN (2) up to SQLITE_MUTEX_STATIC_VFS3 (13).
constexpr int k_first_static = SQLITE_MUTEX_STATIC_MAIN;
constexpr int k_static_count = SQLITE_MUTEX_STATIC_VFS3 - SQLITE_MUTEX_STATIC_MAIN + 1;

std::array<sqlite3_mutex, k_static_count> g_static;

[[nodiscard]] bool held_by_caller(const sqlite3_mutex *mutex) {
  return pthread_equal(mutex->owner.load(std::memory_order_relaxed), pthread_self()) != 0;
}

int init() { return SQLITE_OK; }
int end() { return SQLITE_OK; }

sqlite3_mutex *alloc(int type) {
  if (type == SQLITE_MUTEX_FAST || type == SQLITE_MUTEX_RECURSIVE) {
    auto *mutex = new (std::nothrow) sqlite3_mutex;
    if (mutex != nullptr) {
      mutex->recursive = type == SQLITE_MUTEX_RECURSIVE;
    }
    return mutex;
  }
  if (type < k_first_static || type >= k_first_static + k_static_count) {
    return nullptr;
  }
  return &g_static[static_cast<std::size_t>(type - k_first_static)];
}

void free_mutex(sqlite3_mutex *mutex) {
  const std::less<const sqlite3_mutex *> before;
  if (before(mutex, g_static.data()) || !before(mutex, g_static.data() + g_static.size())) {
    delete mutex;
  }
}

void take(sqlite3_mutex *mutex) {
  mutex->owner.store(pthread_self(), std::memory_order_relaxed);
  mutex->depth = 1;
}

void enter(sqlite3_mutex *mutex) {
  if (mutex->recursive && held_by_caller(mutex)) {
    ++mutex->depth;
    return;
  }
  mutex->lock.lock();
  take(mutex);
}

int try_enter(sqlite3_mutex *mutex) {
  if (mutex->recursive && held_by_caller(mutex)) {
    ++mutex->depth;
    return SQLITE_OK;
  }
  if (!mutex->lock.try_lock()) {
    return SQLITE_BUSY;
  }
  take(mutex);
  return SQLITE_OK;
}

void leave(sqlite3_mutex *mutex) {
  if (--mutex->depth > 0) {
    return;
  }
  mutex->owner.store(pthread_t{}, std::memory_order_relaxed);
  mutex->lock.unlock();
}

int held(sqlite3_mutex *mutex) { return mutex == nullptr || held_by_caller(mutex) ? 1 : 0; }
int not_held(sqlite3_mutex *mutex) { return mutex == nullptr || !held_by_caller(mutex) ? 1 : 0; }

sqlite3_mutex_methods g_methods{init,      end,   alloc, free_mutex, enter,
                                try_enter, leave, held,  not_held};

} // namespace

const sqlite3_mutex_methods &sqlite_mutex_methods() { return g_methods; }

bool install_sqlite_mutexes() {
  return sqlite3_config(SQLITE_CONFIG_MUTEX, &g_methods) == SQLITE_OK;
}

} // namespace ovrin::db_core::detail
