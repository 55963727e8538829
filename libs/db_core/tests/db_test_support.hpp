#pragma once

// Helpers for the db_core tests: temporary folders, SQLite files built through
// a separate read-write connection, and file snapshots.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ovrin::db_core::testing {

// A fresh folder below the system's temporary folder, removed with its
// contents at the end of the scope.
class TempDir {
public:
  TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
      m_path = base / ("ovrin-db-" + std::to_string(rd()));
      if (std::filesystem::create_directory(m_path) || attempt > 100) {
        break;
      }
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  [[nodiscard]] const std::filesystem::path &path() const { return m_path; }
  [[nodiscard]] std::filesystem::path operator/(const std::string &name) const {
    return m_path / name;
  }

private:
  std::filesystem::path m_path;
};

// A read-write SQLite connection for building and changing test files.
class RwConnection {
public:
  explicit RwConnection(const std::filesystem::path &path,
                        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "open " << path << ": " << sqlite3_errmsg(m_db);
    }
  }
  ~RwConnection() { sqlite3_close_v2(m_db); }
  RwConnection(const RwConnection &) = delete;
  RwConnection &operator=(const RwConnection &) = delete;

  // Runs `sql`; returns SQLite's result code and records a test failure
  // unless `expected_rc` matches it.
  int exec(const std::string &sql, int expected_rc = SQLITE_OK) {
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != expected_rc) {
      ADD_FAILURE() << sql << ": " << (message != nullptr ? message : "") << " (" << rc << ")";
    }
    sqlite3_free(message);
    return rc;
  }

  [[nodiscard]] sqlite3 *get() const { return m_db; }

private:
  sqlite3 *m_db = nullptr;
};

// Creates `path` holding the table t(id INTEGER PRIMARY KEY, name TEXT) with
// the given number of rows named "row 1", "row 2", ...
inline void make_db(const std::filesystem::path &path, int rows = 3) {
  RwConnection db(path);
  db.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)");
  for (int i = 1; i <= rows; ++i) {
    db.exec("INSERT INTO t(name) VALUES ('row " + std::to_string(i) + "')");
  }
}

[[nodiscard]] inline std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The name and bytes of every file in `dir`.
[[nodiscard]] inline std::map<std::string, std::string> snapshot(const std::filesystem::path &dir) {
  std::map<std::string, std::string> files;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    files.emplace(entry.path().filename().string(), read_file(entry.path()));
  }
  return files;
}

} // namespace ovrin::db_core::testing

namespace ovrin::db_core::testing {

// The names of the files whose bytes differ between two snapshots (or that
// exist in only one), so that failures stay readable.
[[nodiscard]] inline std::vector<std::string>
changed_files(const std::map<std::string, std::string> &before,
              const std::map<std::string, std::string> &after) {
  std::vector<std::string> changed;
  for (const auto &[name, bytes] : before) {
    const auto it = after.find(name);
    if (it == after.end() || it->second != bytes) {
      changed.push_back(name);
    }
  }
  for (const auto &entry : after) {
    if (!before.contains(entry.first)) {
      changed.push_back(entry.first);
    }
  }
  return changed;
}

} // namespace ovrin::db_core::testing
