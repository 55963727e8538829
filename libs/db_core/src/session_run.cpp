/*
 * Runs one statement on a session's connection. The prepared statement comes from the session's
 * cache, and its parameters are bound by position. Each stepped row is decoded into values that
 * view SQLite's memory and handed to the sink. Rows end at `max_rows`, a step error, a sink error
 * or a watched stop flag, and the statement is always reset and unbound before the run returns.
 */
#include "session.hpp"
#include "sqlite_error.hpp"

#include <climits>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace ovrin::db_core::detail {

namespace {

// Binds in order from index 1 and stops at the first failing bind, returning its code; the
// parameters after it stay unbound.
[[nodiscard]] int bind_params(sqlite3_stmt *stmt, const std::vector<Param> &params) {
  int index = 1;
  for (const auto &param : params) {
    const int rc = std::visit(
        [&](const auto &value) {
          using V = std::decay_t<decltype(value)>;
          // The statement's parameters outlive the run, so SQLite may keep
          // pointing at the text.
          if constexpr (std::is_same_v<V, std::string>) {
            return sqlite3_bind_text64(stmt, index, value.data(), value.size(), SQLITE_STATIC,
                                       SQLITE_UTF8);
          } else if constexpr (std::is_same_v<V, SharedText>) {
            return sqlite3_bind_text64(stmt, index, value->data(), value->size(), SQLITE_STATIC,
                                       SQLITE_UTF8);
          } else {
            // Every other alternative of the parameter is bound as a 64-bit integer.
            return sqlite3_bind_int64(stmt, index, value);
          }
        },
        param);
    if (rc != SQLITE_OK) {
      return rc;
    }
    ++index;
  }
  return SQLITE_OK;
}

// Read once per run and shared by every row of it; a null name becomes empty text.
[[nodiscard]] std::shared_ptr<const std::vector<std::string>> column_names(sqlite3_stmt *stmt) {
  const int count = sqlite3_column_count(stmt);
  auto names = std::make_shared<std::vector<std::string>>();
  names->reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char *name = sqlite3_column_name(stmt, i);
    names->emplace_back(name == nullptr ? "" : name);
  }
  return names;
}

// A view of the column's bytes in SQLite's memory, valid until the statement
// steps again or is reset.
[[nodiscard]] std::string_view column_bytes(const void *data, int size) {
  // A zero-length text or blob may come back as a null pointer, so both cases give an empty view.
  if (data == nullptr || size <= 0) {
    return {};
  }
  return {static_cast<const char *>(data), static_cast<std::size_t>(size)};
}

// Reads one column without copying its bytes, reading its storage class
// before any conversion call so that SQLite never converts the value.
[[nodiscard]] Value read_value(sqlite3_stmt *stmt, int i) {
  Value value;
  switch (sqlite3_column_type(stmt, i)) {
  case SQLITE_INTEGER:
    value.type = Value::Type::integer;
    value.integer = sqlite3_column_int64(stmt, i);
    break;
  case SQLITE_FLOAT:
    value.type = Value::Type::real;
    value.real = sqlite3_column_double(stmt, i);
    break;
  case SQLITE_TEXT: {
    value.type = Value::Type::text;
    const unsigned char *text = sqlite3_column_text(stmt, i);
    value.bytes = column_bytes(text, sqlite3_column_bytes(stmt, i));
    break;
  }
  case SQLITE_BLOB: {
    value.type = Value::Type::blob;
    const void *blob = sqlite3_column_blob(stmt, i);
    value.bytes = column_bytes(blob, sqlite3_column_bytes(stmt, i));
    break;
  }
  default:
    value.type = Value::Type::null;
    break;
  }
  return value;
}

} // namespace

std::optional<Error> Session::run(const Statement &statement, std::size_t max_rows,
                                  const Pool::RowSink &sink) {
  auto prepared = m_cache.get(m_db, statement.sql);
  if (!prepared) {
    return std::move(prepared.error());
  }
  sqlite3_stmt *stmt = *prepared;
  // Nothing to bind, step or reset here.
  if (stmt == nullptr) {
    return std::nullopt; // the text held no statement
  }
  std::optional<Error> failure;
  // A failed bind takes its error from the connection, and the statement is never stepped.
  if (bind_params(stmt, statement.params) != SQLITE_OK) {
    failure = last_error(m_db);
  } else {
    const auto columns = column_names(stmt);
    const int count = static_cast<int>(columns->size());
    std::size_t delivered = 0;
    while (true) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) {
        break;
      }
      if (rc != SQLITE_ROW) {
        failure = last_error(m_db);
        break;
      }
      // Checked after each row arrives, so a flag set between steps ends the run before this row
      // is decoded; a flag seen inside a step makes the step itself fail with SQLite's interrupt
      // error.
      if (stopped()) {
        failure = Error::database(SQLITE_INTERRUPT, sqlite3_errstr(SQLITE_INTERRUPT));
        break;
      }
      Row row{columns, {}};
      row.values.reserve(columns->size());
      for (int i = 0; i < count; ++i) {
        row.values.push_back(read_value(stmt, i));
      }
      // With no sink, rows are still decoded but then dropped.
      if (auto error = sink ? sink(std::move(row)) : std::nullopt) {
        failure = std::move(error);
        break;
      }
      // With `max_rows` 2, the second delivered row makes `delivered` 2 and the loop ends without
      // stepping again; 0 skips the count entirely.
      if (max_rows != 0 && ++delivered == max_rows) {
        break;
      }
    }
  }
  // Runs on every path, so the cached statement ends its read and can be reused; clearing the
  // bindings keeps no pointer to this run's parameter text.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return failure;
}

} // namespace ovrin::db_core::detail
