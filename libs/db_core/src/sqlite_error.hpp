#pragma once

#include "ovrin/db_core/error.hpp"

#include <sqlite3.h>

namespace ovrin::db_core::detail {

// The connection's last error: its extended result code and message.
[[nodiscard]] inline Error last_error(sqlite3 *db) {
  return Error::database(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

} // namespace ovrin::db_core::detail
