// `ovrin doctor` run for real: the report in both forms, its exit codes, and
// that checking a database never creates or changes a file.
#include "support/fixture_db.hpp"
#include "support/process.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace ovrin::test {
namespace {

// The six or seven report lines, as the text form prints them.
std::string report_text(const std::string &path, bool exists, bool opened, bool schema,
                        const std::optional<std::string> &issue) {
  // Ready is "yes" only when the database both opened and passed the schema check.
  const auto yes_no = [](bool flag) { return flag ? std::string("yes") : std::string("no"); };
  std::string out = "Ovrin CLI 0.1.0\nReady: " + yes_no(opened && schema) + "\nDatabase: " + path +
                    "\nExists: " + yes_no(exists) + "\nOpened read-only: " + yes_no(opened) +
                    "\nSchema ready: " + yes_no(schema);
  // The Issue line is the seventh line, present only when there is an issue.
  if (issue) {
    out += "\nIssue: " + *issue;
  }
  return out + "\n";
}

// The JSON envelope, built independently with the keys in declaration order.
std::string report_json(const std::string &path, bool exists, bool opened, bool schema,
                        const std::optional<std::string> &issue) {
  // ordered_json keeps insertion order, unlike the sorted keys of the error objects; "error" is
  // null when there is no issue.
  nlohmann::ordered_json database = {{"path", path},
                                     {"exists", exists},
                                     {"opened_read_only", opened},
                                     {"schema_ready", schema},
                                     {"error", issue ? nlohmann::ordered_json(*issue) : nullptr}};
  nlohmann::ordered_json data = {
      {"cli_version", "0.1.0"}, {"ready", opened && schema}, {"database", database}};
  nlohmann::ordered_json envelope = {
      {"schema_version", "1"}, {"command", "doctor"}, {"data", data}};
  return envelope.dump(2) + "\n";
}

// HOME and the working directory are both m_dir, so the relative "./ready.db" case resolves to the
// same file.
class DoctorE2e : public ::testing::Test {
protected:
  ProcessResult doctor(const std::string &db_path, bool json) {
    std::vector<std::string> argv = {"ovrin", "--db-path", db_path, "doctor"};
    // --json goes after "doctor", at the subcommand's level.
    if (json) {
      argv.emplace_back("--json");
    }
    return run_process({ovrin_bin(), argv, {{"HOME", m_dir.path().string()}}, m_dir.path()});
  }

  TempDir m_dir;
};

struct Case {
  const char *name;
  std::string path;
  bool exists;
  bool opened;
  bool schema;
  std::optional<std::string> issue;
};

TEST_F(DoctorE2e, ReportsEachFinding) {
  {
    FixtureDb ready(m_dir.file("ready.db"));
    FixtureDb no_table(m_dir.file("no-table.db"));
    no_table.drop_table("session_participants");
    FixtureDb no_column(m_dir.file("no-column.db"));
    // The missing column is reported as "transcript.memo".
    no_column.exec("ALTER TABLE transcripts DROP COLUMN memo;");
  }
  std::ofstream(m_dir.file("text.db")) << "this is not a database, only some text\n";
  // Constructing the ofstream creates the file, and nothing is written, so it stays zero bytes.
  std::ofstream(m_dir.file("empty.db")).flush();
  std::filesystem::create_directory(m_dir.file("folder.db"));
  // The link's target is never created, so doctor reports the path as not existing.
  std::filesystem::create_symlink(m_dir.file("nowhere.db"), m_dir.file("dangling.db"));

  const auto at = [&](const char *name) { return m_dir.file(name).string(); };
  const std::vector<Case> cases = {
      {"ready", at("ready.db"), true, true, true, std::nullopt},
      {"relative path, reported unchanged", "./ready.db", true, true, true, std::nullopt},
      {"missing file", at("missing.db"), false, false, false, "database file does not exist"},
      {"dangling symbolic link", at("dangling.db"), false, false, false,
       "database file does not exist"},
      {"directory", at("folder.db"), true, false, false, "database path is not a file"},
      {"not a database", at("text.db"), true, true, false,
       "schema check failed: error returned from database: (code: 26) file is not a database"},
      {"missing table", at("no-table.db"), true, true, false,
       "schema check failed: error returned from database: (code: 1) no such table: "
       "session_participants"},
      {"missing column", at("no-column.db"), true, true, false,
       "schema check failed: error returned from database: (code: 1) no such column: "
       "transcript.memo"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Exit 0 needs an open and a passing schema check; "exists" alone, as for the directory, still
    // gives 1.
    const int exit_code = c.opened && c.schema ? 0 : 1;
    const auto text = doctor(c.path, false);
    EXPECT_EQ(text.out, report_text(c.path, c.exists, c.opened, c.schema, c.issue));
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.exit_code, exit_code);
    const auto json = doctor(c.path, true);
    EXPECT_EQ(json.out, report_json(c.path, c.exists, c.opened, c.schema, c.issue));
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(json.exit_code, exit_code);
  }
  // An empty file is an empty database to SQLite: it opens, but every probe read
  // fails for lack of its tables, and whichever failure comes first is reported.
  const auto empty = doctor(at("empty.db"), false);
  const std::string empty_head = report_text(at("empty.db"), true, true, false,
                                             "schema check failed: error returned from database: "
                                             "(code: 1) no such table: ");
  // Both sides drop their last character. The expectation then ends at "no such table: ", and the
  // output is compared only up to there, whatever table name follows.
  EXPECT_EQ(empty.out.substr(0, empty_head.size() - 1),
            empty_head.substr(0, empty_head.size() - 1));
  EXPECT_EQ(empty.err, "");
  EXPECT_EQ(empty.exit_code, 1);

  // Nothing was created or left behind next to any of them.
  EXPECT_EQ(list_dir(m_dir.path()),
            (std::vector<std::string>{"dangling.db", "empty.db", "folder.db", "no-column.db",
                                      "no-table.db", "ready.db", "text.db"}));
  // The empty file is still zero bytes, so opening and probing it wrote nothing.
  EXPECT_EQ(read_file(m_dir.file("empty.db")), "");
  EXPECT_EQ(read_file(m_dir.file("text.db")), "this is not a database, only some text\n");
}

TEST_F(DoctorE2e, LeavesTheDatabaseFileUnchanged) {
  {
    FixtureDb db(m_dir.file("app.db"));
    db.meeting("m1");
    db.transcript("t1", "m1");
  }
  const std::string before = read_file(m_dir.file("app.db"));
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(doctor(m_dir.file("app.db").string(), false).exit_code, 0);
  EXPECT_EQ(doctor(m_dir.file("app.db").string(), true).exit_code, 0);
  // Comparing with == inside EXPECT_TRUE avoids printing the whole database bytes when the check
  // fails.
  EXPECT_TRUE(read_file(m_dir.file("app.db")) == before);
  EXPECT_EQ(list_dir(m_dir.path()), std::vector<std::string>{"app.db"});
}

TEST_F(DoctorE2e, PathThatIsNotUtf8) {
  const std::string path = m_dir.file("caf\xe9.db").string(); // Latin-1 e-acute
  { FixtureDb db(path); }
  // The same path with U+FFFD in place of the byte that is not UTF-8.
  const std::string shown = m_dir.file("caf\xef\xbf\xbd.db").string();
  // SQLite takes UTF-8 file names only, so the open fails; the text form shows
  // the path with U+FFFD.
  const auto text = doctor(path, false);
  EXPECT_EQ(text.out, report_text(shown, true, false, false,
                                  "open database failed: error with configuration: filename "
                                  "passed to SQLite must be valid UTF-8"));
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.exit_code, 1);

  // In the JSON form the report itself cannot be serialized, so stdout is empty and a sorted-key
  // operation_failed object with exit code 1 goes to stderr.
  const auto json = doctor(path, true);
  EXPECT_EQ(json.out, "");
  EXPECT_EQ(json.err, nlohmann::json({{"schema_version", "1"},
                                      {"error",
                                       {{"code", "operation_failed"},
                                        {"exit_code", 1},
                                        {"message", "serialize output failed: path contains "
                                                    "invalid UTF-8 characters"}}}})
                              .dump(2) +
                          "\n");
  EXPECT_EQ(json.exit_code, 1);
}

} // namespace
} // namespace ovrin::test
