#pragma once

#include <sqlite3.h>

namespace ovrin::db_core::detail {

// The methods that install_sqlite_mutexes hands to SQLite: fast, recursive
// and the static mutexes by their SQLite ids (null for an unknown id).
[[nodiscard]] const sqlite3_mutex_methods &sqlite_mutex_methods();

// Has SQLite lock its internal mutexes (the file-lock table, the open list,
// the page caches) with locks that spin briefly before they park, in place of
// its own, which go to sleep in the kernel at the first contention. Those
// sections are a few microseconds long, and a meeting load starts five reads
// at once that all take the same ones; a thread woken after sleeping on one
// costs far more than the section itself. Must run before SQLite starts (a
// no-op returning false once it has). Not thread-safe: call it once, before
// the first connection opens.
bool install_sqlite_mutexes();

} // namespace ovrin::db_core::detail
