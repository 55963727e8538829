#pragma once

// Where the files of a database given to SQLite by name lie on disk, and the
// one state of them that an open must not touch.

#include <filesystem>
#include <optional>
#include <string_view>

namespace ovrin::db_core::detail {

// The file SQLite opens for the name `name`: the name itself, or the decoded
// path of a "file:" URI, made absolute with symbolic links resolved, as
// SQLite resolves them (its -wal and -shm files lie beside this one). Absent
// when no file of that name exists or the URI names none (an authority other
// than "localhost").
[[nodiscard]] std::optional<std::filesystem::path> database_file(std::string_view name);

// Whether `file` is too short to hold an SQLite header (100 bytes) while a
// write-ahead log lies beside it. A connection that can write deletes the log
// beside a main file without a usable first page (seen for 0 and 1 byte), and
// with it the committed transactions that exist only in the log; such a
// database must not be opened.
[[nodiscard]] bool truncated_beside_wal(const std::filesystem::path &file);

// The write-ahead log beside the database file `file`.
[[nodiscard]] std::filesystem::path wal_file(const std::filesystem::path &file);

} // namespace ovrin::db_core::detail
