#pragma once

// Fixture databases for tests: a temporary folder, a database file created
// from tests/fixtures/schema.sql, and insert helpers that fill every column
// with a plausible default so that a test names only the columns it cares
// about. Failures are reported as GoogleTest failures (ADD_FAILURE), never
// thrown.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;

namespace ovrin::test {

// A fresh folder below the system's temporary directory, removed with all its
// content when the object goes away.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  [[nodiscard]] const std::filesystem::path &path() const noexcept { return m_path; }
  // `path() / name`.
  [[nodiscard]] std::filesystem::path file(std::string_view name) const { return m_path / name; }

private:
  std::filesystem::path m_path;
};

// One value stored by an insert helper, in exactly the storage class it names
// (the fixture schema has no type affinity on value columns):
//   nullptr -> NULL, integers -> INTEGER, double -> REAL, text -> TEXT,
//   Cell::blob(bytes) -> BLOB, Cell::sql("expr") -> the SQL expression as written
//   (for example "CAST(x'ff' AS TEXT)" for text that is not UTF-8).
class Cell {
public:
  struct Null {};
  struct Blob {
    std::string bytes;
  };
  struct Sql {
    std::string expr;
  };
  using Value = std::variant<Null, std::int64_t, double, std::string, Blob, Sql>;

  Cell(std::nullptr_t) : m_value(Null{}) {}
  Cell(const char *s) : m_value(std::string(s)) {}
  Cell(std::string s) : m_value(std::move(s)) {}
  Cell(std::string_view s) : m_value(std::string(s)) {}
  Cell(double d) : m_value(d) {}
  template <typename I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Cell(I i)
      : m_value(static_cast<std::int64_t>(i)) {}

  [[nodiscard]] static Cell blob(std::string bytes) { return Cell(Blob{std::move(bytes)}); }
  [[nodiscard]] static Cell sql(std::string expr) { return Cell(Sql{std::move(expr)}); }

  [[nodiscard]] const Value &value() const noexcept { return m_value; }

private:
  explicit Cell(Value v) : m_value(std::move(v)) {}
  Value m_value;
};

// Column name and value pairs; later pairs replace the defaults of the same name.
using Columns = std::vector<std::pair<std::string, Cell>>;

// A database file built from the fixture schema, with one open read-write
// connection for arranging rows. Not thread-safe.
class FixtureDb {
public:
  // Creates the file at `path` (which must not exist yet) and runs schema.sql.
  explicit FixtureDb(std::filesystem::path path);
  ~FixtureDb();
  FixtureDb(const FixtureDb &) = delete;
  FixtureDb &operator=(const FixtureDb &) = delete;

  [[nodiscard]] const std::filesystem::path &path() const noexcept { return m_path; }

  // Runs SQL text (any number of statements).
  void exec(std::string_view sql);
  // Drops one of the tables, to show how a statement fails without it.
  void drop_table(std::string_view table);
  // Closes the arranging connection (further calls fail the test). Call it
  // before checking that the file stays unchanged.
  void close();

  // Inserts one row into `table`: `columns` as given, nothing else.
  void insert(std::string_view table, const Columns &columns);

  // Insert helpers with defaults for every column the system reads. Times
  // default to "2024-01-0XT09:00:00Z"-style texts, text columns to short
  // plausible values, deleted_at to NULL.
  void meeting(std::string_view id, const Columns &overrides = {});
  void document(std::string_view id, std::string_view session_id, const Columns &overrides = {});
  void participant(std::string_view id, std::string_view session_id, const Columns &overrides = {});
  void human(std::string_view id, const Columns &overrides = {});
  void organization(std::string_view id, const Columns &overrides = {});
  void action_item(std::string_view id, std::string_view session_id, const Columns &overrides = {});
  void transcript(std::string_view id, std::string_view session_id, const Columns &overrides = {});

private:
  void insert_with_defaults(std::string_view table, Columns defaults, const Columns &overrides);

  std::filesystem::path m_path;
  sqlite3 *m_db = nullptr;
};

// The whole content of a file ("" when it cannot be read).
[[nodiscard]] std::string read_file(const std::filesystem::path &path);

// The names of the entries of a folder, sorted; for checking that no -journal,
// -wal or -shm file appeared next to a database.
[[nodiscard]] std::vector<std::string> list_dir(const std::filesystem::path &dir);

} // namespace ovrin::test
