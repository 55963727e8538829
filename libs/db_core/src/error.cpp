/*
 * Builds each Error from a kind, a numeric code and a message formatted from the inputs. Only
 * database errors carry a nonzero code. The two filename errors are configuration errors, so their
 * messages share its prefix.
 */
#include "ovrin/db_core/error.hpp"

#include <fmt/format.h>

namespace ovrin::db_core {

// The code is kept as a field and also written into the text. For example, code 19 and message "x"
// give "error returned from database: (code: 19) x".
Error Error::database(int code, std::string message) {
  return {Kind::database, code,
          fmt::format("error returned from database: (code: {}) {}", code, message)};
}

Error Error::configuration(std::string message) {
  return {Kind::configuration, 0, fmt::format("error with configuration: {}", message)};
}

Error Error::filename_not_utf8() {
  return configuration("filename passed to SQLite must be valid UTF-8");
}

Error Error::filename_contains_nul() {
  return configuration("filename passed to SQLite must not contain nul bytes");
}

// Reported to requests whose acquire deadline passed and to requests still waiting when the pool
// is destroyed.
Error Error::pool_timed_out() {
  return {Kind::pool_timed_out, 0, "pool timed out while waiting for an open connection"};
}

Error Error::column_not_found(std::string name) {
  return {Kind::column_not_found, 0, fmt::format("no column found for name: {}", name)};
}

Error Error::column_decode(std::string name, std::string cause) {
  return {Kind::column_decode, 0,
          fmt::format("error occurred while decoding column \"{}\": {}", name, cause)};
}

Error Error::worker_crashed() {
  return {Kind::worker_crashed, 0, "attempted to communicate with a crashed background worker"};
}

Error Error::truncated_beside_wal() {
  return {Kind::truncated_beside_wal, 0,
          "database file is truncated while its write-ahead log exists; both files are left "
          "untouched"};
}

} // namespace ovrin::db_core
