#pragma once

#include <string>

namespace ovrin::db_core {

// A failure of the SQLite driver layer. Its display text is what users see
// behind the context of the failing step; every text is formed in error.cpp.
class Error {
public:
  enum class Kind {
    database,             // SQLite reported an error: "error returned from database: (code: N) msg"
    configuration,        // "error with configuration: ..."
    pool_timed_out,       // "pool timed out while waiting for an open connection"
    column_not_found,     // "no column found for name: ..."
    column_decode,        // "error occurred while decoding column \"name\": ..."
    worker_crashed,       // "attempted to communicate with a crashed background worker"
    truncated_beside_wal, // "database file is truncated while its write-ahead log exists; ..."
  };

  [[nodiscard]] static Error database(int code, std::string message);
  [[nodiscard]] static Error configuration(std::string message);
  // The two configuration errors of a file name SQLite cannot take.
  [[nodiscard]] static Error filename_not_utf8();
  [[nodiscard]] static Error filename_contains_nul();
  [[nodiscard]] static Error pool_timed_out();
  [[nodiscard]] static Error column_not_found(std::string name);
  [[nodiscard]] static Error column_decode(std::string name, std::string cause);
  [[nodiscard]] static Error worker_crashed();
  // The database file is too short to be one while its write-ahead log exists:
  // it is refused before SQLite sees it, since SQLite would delete the log.
  [[nodiscard]] static Error truncated_beside_wal();

  [[nodiscard]] Kind kind() const noexcept { return m_kind; }
  // The SQLite extended result code for `database` errors, else 0.
  [[nodiscard]] int code() const noexcept { return m_code; }
  // The whole display text.
  [[nodiscard]] const std::string &message() const noexcept { return m_text; }

private:
  Error(Kind kind, int code, std::string text)
      : m_kind(kind), m_code(code), m_text(std::move(text)) {}

  Kind m_kind;
  int m_code;
  std::string m_text;
};

} // namespace ovrin::db_core
