#pragma once

#include "ovrin/db_change/notifier.hpp"

#include <chrono>
#include <cstddef>
#include <string>

namespace ovrin::db_core::detail {

using Clock = std::chrono::steady_clock;

// The limits of one pool. The defaults are the system's settings; tests
// shorten the time-outs.
struct PoolOptions {
  std::size_t max_connections = 10;
  std::chrono::milliseconds acquire_timeout = std::chrono::seconds(30);
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(600);
  std::chrono::milliseconds max_lifetime = std::chrono::seconds(1800);
  int busy_timeout_ms = 5000;
  std::size_t statement_cache_capacity = 100;
  std::size_t command_queue_capacity = 50;
};

// What every connection of a pool is opened with.
struct ConnectSettings {
  std::string path;
  // The pragma batch, sent as one text right after the open.
  std::string pragmas;
  int busy_timeout_ms = 5000;
  std::size_t statement_cache_capacity = 100;
  // Run once on every newly opened connection; may be empty.
  db_change::AfterConnect after_connect;
  // The file SQLite opens for `path` (links resolved, a URI decoded); empty
  // when it could not be found. Every open first checks that it is not cut
  // short beside a -wal (see truncated_beside_wal).
  std::string file;
  // The -wal file of a database that had none when the pool was created. A
  // WAL database read while nobody else has it open gets an empty -wal and a
  // -shm from the reader; a connection closing while that -wal is still
  // empty lets SQLite remove both again (there are no frames, so nothing
  // reaches the main file). Empty when the -wal existed or `file` is empty.
  std::string created_wal;
};

} // namespace ovrin::db_core::detail
