// The argument grammar and the start-up flow, seen from outside: exit codes,
// which stream carries which text, and the JSON error objects.
#include "support/fixture_db.hpp"
#include "support/process.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ovrin::test {
namespace {

// Expected byte for byte, trailing spaces included after options that carry no description, so any
// change to option or subcommand help text must change these constants.
const std::string k_root_help =
    "Query local Ovrin meeting data\n"
    "Usage: ovrin [OPTIONS] SUBCOMMAND\n"
    "\n"
    "Options:\n"
    "  -h,--help                   Print this help message and exit\n"
    "  -V,--version                Display program version information and exit\n"
    "  --base DIR (Env:OVRIN_BASE) \n"
    "  --db-path FILE (Env:OVRIN_DB_PATH)\n"
    "  --json                      \n"
    "\n"
    "Subcommands:\n"
    "  doctor                      Check the local CLI and database connection without changing "
    "data\n"
    "  meetings                    Browse and export meetings\n"
    "  mcp                         Run the read-only Ovrin MCP server over stdio\n"
    "  help                        Print this message or the help of the given subcommand(s)\n"
    "\n";

const std::string k_meetings_help =
    "Browse and export meetings\n"
    "Usage: ovrin meetings [OPTIONS] SUBCOMMAND\n"
    "\n"
    "Options:\n"
    "  -h,--help                   Print this help message and exit\n"
    "  --base DIR (Env:OVRIN_BASE) \n"
    "  --db-path FILE (Env:OVRIN_DB_PATH)\n"
    "  --json                      \n"
    "\n"
    "Subcommands:\n"
    "  list                        List meetings, optionally filtered by text or recurring "
    "series\n"
    "  get                         Show meeting metadata, notes, summaries, people, and action "
    "items\n"
    "  note                        Show the note or generated summaries for a meeting\n"
    "  transcript                  Show a bounded page of a meeting transcript\n"
    "  history                     List meetings from the same recurring series\n"
    "  export                      Export a meeting to Markdown or JSON\n"
    "  help                        Print this message or the help of the given subcommand(s)\n"
    "\n";

const std::string k_list_help = "List meetings, optionally filtered by text or recurring series\n"
                                "Usage: ovrin meetings list [OPTIONS]\n"
                                "\n"
                                "Options:\n"
                                "  -h,--help                   Print this help message and exit\n"
                                "  --base DIR (Env:OVRIN_BASE) \n"
                                "  --db-path FILE (Env:OVRIN_DB_PATH)\n"
                                "  --json                      \n"
                                "  -q,--query QUERY            \n"
                                "  --series-id SERIES_ID       \n"
                                "  --limit LIMIT=20            Maximum results (1-200)\n"
                                "  --offset OFFSET=0           Number of results to skip\n"
                                "\n";

// The "Needs: --output" on --force is how the help shows the rule that ParserOutcomes checks as
// "--force requires --output".
const std::string k_export_help = "Export a meeting to Markdown or JSON\n"
                                  "Usage: ovrin meetings export [OPTIONS] ID\n"
                                  "\n"
                                  "Positionals:\n"
                                  "  ID REQUIRED                 \n"
                                  "\n"
                                  "Options:\n"
                                  "  -h,--help                   Print this help message and exit\n"
                                  "  --base DIR (Env:OVRIN_BASE) \n"
                                  "  --db-path FILE (Env:OVRIN_DB_PATH)\n"
                                  "  --json                      \n"
                                  "  --format FORMAT:{markdown,json}=markdown\n"
                                  "  -o,--output FILE            \n"
                                  "  --force Needs: --output     Replace an existing output file\n"
                                  "\n";

// Appended after every parser error message, in both the text form and inside the JSON message.
const std::string k_hint = "Run with --help for more information.\n";

// The JSON argument-error object for a parser text, built independently of
// the program: sorted keys, two-space indentation, one final newline.
std::string invalid_arguments(const std::string &text) {
  // Plain nlohmann::json sorts keys when dumping, so "error" comes before "schema_version" and
  // "code" before "exit_code" before "message"; exit_code is always 2 here.
  nlohmann::json object = {
      {"schema_version", "1"},
      {"error", {{"code", "invalid_arguments"}, {"exit_code", 2}, {"message", text}}}};
  return object.dump(2) + "\n";
}

// Same shape as invalid_arguments, but for errors after parsing, where the caller picks code and
// exit code; ParserOutcomes and DatabasePathChoice use it with database_not_found and 3.
std::string json_error(const std::string &code, int exit_code, const std::string &message) {
  nlohmann::json object = {
      {"schema_version", "1"},
      {"error", {{"code", code}, {"exit_code", exit_code}, {"message", message}}}};
  return object.dump(2) + "\n";
}

// Only the message: text-form callers add the "error: " prefix and the newline, and JSON callers
// pass it as is.
std::string not_found_at(const std::string &path) {
  return "Ovrin database not found at " + path + "; start Ovrin once or pass --db-path";
}

// Each test gets a fresh TempDir that serves as both HOME and working directory of the launched
// process.
class CliArgsTest : public ::testing::Test {
protected:
  // Runs ovrin as `argv0` with `args`; HOME is the test's own empty folder
  // unless `env` says otherwise, and nothing else is inherited.
  ProcessResult ovrin(std::vector<std::string> args, Env env = {}, std::string argv0 = "ovrin") {
    // Defaulting HOME keeps the default database lookup inside the temp folder, so no test reaches
    // the real user's data.
    if (!env.contains("HOME"))
      env["HOME"] = m_home.path().string();
    // argv0 is passed apart from the binary path, so DatabasePathChoice can vary the invoked name
    // alone.
    args.insert(args.begin(), std::move(argv0));
    return run_process({ovrin_bin(), std::move(args), std::move(env), m_home.path()});
  }

  // For example, home_db("ovrin") is HOME/Library/Application Support/ovrin/app.db under the
  // test's HOME.
  std::string home_db(const std::string &folder) const {
    return (m_home.path() / "Library/Application Support" / folder / "app.db").string();
  }

  TempDir m_home;
};

// Each case fixes the exit code and the exact stdout and stderr text.
struct Case {
  const char *name;
  std::vector<std::string> args;
  Env env;
  int exit_code;
  std::string out;
  std::string err;
};

TEST_F(CliArgsTest, ParserOutcomes) {
  // Expected when options or environment values are present without a subcommand; a bare
  // "meetings" with nothing else gets the meetings help on stderr instead.
  const std::string missing_sub = "A subcommand is required\n" + k_hint;
  // The patterns: argument errors exit 2 on stderr, and asked-for help or version goes to stdout
  // with 0. Any --json token switches errors to the JSON object, even when it was taken as
  // --db-path's value, as the last case shows with exit 3.
  const std::vector<Case> cases = {
      {"no arguments: root help as an error", {}, {}, 2, "", k_root_help},
      {"--help", {"--help"}, {}, 0, k_root_help, ""},
      {"--help with --json stays a display", {"--json", "--help"}, {}, 0, k_root_help, ""},
      {"-h", {"-h"}, {}, 0, k_root_help, ""},
      {"help subcommand", {"help"}, {}, 0, k_root_help, ""},
      {"help of meetings list", {"help", "meetings", "list"}, {}, 0, k_list_help, ""},
      {"meetings help export", {"meetings", "help", "export"}, {}, 0, k_export_help, ""},
      {"--help after list opens nothing", {"meetings", "list", "--help"}, {}, 0, k_list_help, ""},
      {"-V", {"-V"}, {}, 0, "ovrin 0.1.0\n", ""},
      {"--version with --json", {"--version", "--json"}, {}, 0, "ovrin 0.1.0\n", ""},
      {"meetings alone: its help as an error", {"meetings"}, {}, 2, "", k_meetings_help},
      {"meetings after --base: its help", {"--base", "/b", "meetings"}, {}, 2, "", k_meetings_help},
      {"only --json", {"--json"}, {}, 2, "", invalid_arguments(missing_sub)},
      {"--json then meetings: help of meetings as JSON",
       {"--json", "meetings"},
       {},
       2,
       "",
       invalid_arguments(k_meetings_help)},
      {"meetings --json", {"meetings", "--json"}, {}, 2, "", invalid_arguments(missing_sub)},
      {"meetings with only --db-path", {"meetings", "--db-path", "x.db"}, {}, 2, "", missing_sub},
      {"no arguments, OVRIN_BASE set", {}, {{"OVRIN_BASE", "/b"}}, 2, "", missing_sub},
      {"meetings alone, OVRIN_DB_PATH set",
       {"meetings"},
       {{"OVRIN_DB_PATH", "/x.db"}},
       2,
       "",
       missing_sub},
      {"unknown command",
       {"meeting"},
       {},
       2,
       "",
       "The following argument was not expected: meeting\n" + k_hint},
      {"unknown option with --json elsewhere",
       {"--json", "meetings", "list", "--since", "x"},
       {},
       2,
       "",
       invalid_arguments("The following arguments were not expected: --since x\n" + k_hint)},
      {"-V below the root",
       {"meetings", "-V"},
       {},
       2,
       "",
       "The following argument was not expected: -V\n" + k_hint},
      {"help of an unknown command",
       {"help", "nope"},
       {},
       2,
       "",
       "unrecognized subcommand 'nope' for ovrin\n" + k_hint},
      {"missing ID", {"meetings", "get"}, {}, 2, "", "ID is required\n" + k_hint},
      {"option without its value",
       {"meetings", "list", "--limit"},
       {},
       2,
       "",
       "--limit: 1 required LIMIT missing\n" + k_hint},
      {"empty --base",
       {"--base", "", "doctor"},
       {},
       2,
       "",
       "--base: a path must not be empty\n" + k_hint},
      {"--db-path= does not swallow the command",
       {"--db-path=", "doctor"},
       {},
       2,
       "",
       "--db-path: a path must not be empty\n" + k_hint},
      {"empty --output",
       {"meetings", "export", "m1", "-o", ""},
       {},
       2,
       "",
       "--output: a path must not be empty\n" + k_hint},
      {"OVRIN_DB_PATH set to the empty text",
       {"doctor"},
       {{"OVRIN_DB_PATH", ""}},
       2,
       "",
       "--db-path (from OVRIN_DB_PATH): a path must not be empty\n" + k_hint},
      {"OVRIN_BASE set to the empty text, as JSON",
       {"meetings", "list", "--json"},
       {{"OVRIN_BASE", ""}},
       2,
       "",
       invalid_arguments("--base (from OVRIN_BASE): a path must not be empty\n" + k_hint)},
      {"list limit 0",
       {"meetings", "list", "--limit", "0"},
       {},
       2,
       "",
       "--limit: Value 0 not in range 1 to 200\n" + k_hint},
      {"list limit 201",
       {"meetings", "list", "--limit", "201"},
       {},
       2,
       "",
       "--limit: Value 201 not in range 1 to 200\n" + k_hint},
      {"history limit 0",
       {"meetings", "history", "m1", "--limit", "0"},
       {},
       2,
       "",
       "--limit: Value 0 not in range 1 to 200\n" + k_hint},
      {"transcript limit 501, as JSON",
       {"--json", "meetings", "transcript", "m1", "--limit", "501"},
       {},
       2,
       "",
       invalid_arguments("--limit: Value 501 not in range 1 to 500\n" + k_hint)},
      {"offset 4294967296",
       {"meetings", "list", "--offset", "4294967296"},
       {},
       2,
       "",
       "--offset: Value 4294967296 not in range 0 to 4294967295\n" + k_hint},
      {"hexadecimal limit",
       {"meetings", "list", "--limit", "0x10"},
       {},
       2,
       "",
       "--limit: Value 0x10 is not a decimal integer in range 1 to 200\n" + k_hint},
      {"kind with a capital S",
       {"meetings", "note", "m1", "--kind", "Summary"},
       {},
       2,
       "",
       "--kind: Summary not in {note,summary,all}\n" + k_hint},
      {"format not in the list",
       {"meetings", "export", "m1", "--format", "md"},
       {},
       2,
       "",
       "--format: md not in {markdown,json}\n" + k_hint},
      {"ID not UTF-8",
       {"meetings", "get", "m\xff"},
       {},
       2,
       "",
       "ID: invalid UTF-8 in value\n" + k_hint},
      {"query not UTF-8, as JSON",
       {"meetings", "list", "--json", "-q", "\xc3("},
       {},
       2,
       "",
       invalid_arguments("--query: invalid UTF-8 in value\n" + k_hint)},
      {"--force without --output",
       {"meetings", "export", "m1", "--force"},
       {},
       2,
       "",
       "--force requires --output\n" + k_hint},
      {"--force without --output, as JSON",
       {"--json", "meetings", "export", "m1", "--force"},
       {},
       2,
       "",
       invalid_arguments("--force requires --output\n" + k_hint)},
      {"--json twice on one level",
       {"doctor", "--json", "--json"},
       {},
       2,
       "",
       invalid_arguments("--json: At Most 1 required but received 2\n" + k_hint)},
      {"--limit twice",
       {"meetings", "list", "--limit", "1", "--limit", "2"},
       {},
       2,
       "",
       "--limit: At Most 1 required but received 2\n" + k_hint},
      {"--json=false",
       {"--json=false", "doctor"},
       {},
       2,
       "",
       "json was given a disallowed flag override\n" + k_hint},
      {"--json as an option's value: the path is \"--json\", errors are JSON",
       {"meetings", "list", "--db-path", "--json"},
       {},
       3,
       "",
       json_error("database_not_found", 3, not_found_at("--json"))},
  };
  // Every case is its own process, and its environment holds only HOME plus the case's variables.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = ovrin(c.args, c.env);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// Every case points at a missing file, so the run stops with exit 3 and the not-found message
// shows which database path was chosen.
TEST_F(CliArgsTest, DatabasePathChoice) {
  // A second TempDir keeps the explicit paths apart from the default folders under HOME.
  TempDir other;
  const std::string env_db = other.file("env.db").string();
  const std::string cli_db = other.file("cli.db").string();
  const std::string env_base = other.file("env-base").string();
  struct PathCase {
    const char *name;
    std::vector<std::string> args;
    Env env;
    std::string argv0;
    std::string path;
  };
  // The order of precedence these cases show: --db-path, then OVRIN_DB_PATH, then --base or
  // OVRIN_BASE as a folder holding app.db, then a default folder picked from argv[0]. Only the
  // last path component of argv[0] counts, with trailing slashes ignored, and it matches
  // case-sensitively. "/" and "Ovrin-Dev" fall back to the plain default, and "010" parses as
  // decimal ten.
  const std::vector<PathCase> cases = {
      {"--db-path, numbers decimal",
       {"meetings", "list", "--limit", "010", "--db-path", cli_db},
       {},
       "ovrin",
       cli_db},
      {"OVRIN_DB_PATH", {"meetings", "list"}, {{"OVRIN_DB_PATH", env_db}}, "ovrin", env_db},
      {"--db-path wins over OVRIN_DB_PATH",
       {"meetings", "list", "--db-path", cli_db},
       {{"OVRIN_DB_PATH", env_db}},
       "ovrin",
       cli_db},
      {"OVRIN_DB_PATH wins over --base",
       {"--base", "/elsewhere", "meetings", "get", "m1"},
       {{"OVRIN_DB_PATH", env_db}},
       "ovrin",
       env_db},
      {"OVRIN_BASE", {"mcp"}, {{"OVRIN_BASE", env_base}}, "ovrin", env_base + "/app.db"},
      {"relative --base stays relative",
       {"meetings", "list", "--base", "rel"},
       {},
       "ovrin",
       "rel/app.db"},
      {"default folder", {"meetings", "list"}, {}, "ovrin", home_db("ovrin")},
      {"invoked as ovrin-dev",
       {"meetings", "list"},
       {},
       "ovrin-dev",
       home_db("com.lunefield.ovrin.dev")},
      {"invoked as a path to ovrin-staging",
       {"meetings", "list"},
       {},
       "/usr/bin/ovrin-staging",
       home_db("com.lunefield.ovrin.staging")},
      {"invoked as ovrin-dev/ (trailing slash)",
       {"meetings", "list"},
       {},
       "ovrin-dev/",
       home_db("com.lunefield.ovrin.dev")},
      {"invoked as ovrin-staging// (trailing slashes)",
       {"meetings", "list"},
       {},
       "ovrin-staging//",
       home_db("com.lunefield.ovrin.staging")},
      {"invoked as / (no last component)", {"meetings", "list"}, {}, "/", home_db("ovrin")},
      {"invoked as Ovrin-Dev", {"meetings", "list"}, {}, "Ovrin-Dev", home_db("ovrin")},
      {"invoked as --json: JSON errors", {"meetings", "list"}, {}, "--json", home_db("ovrin")},
  };
  for (const PathCase &c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = ovrin(c.args, c.env, c.argv0);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "");
    // An argv[0] of "--json" alone switches errors to JSON, so the scan for --json looks at
    // argv[0] too.
    if (c.argv0 == "--json") {
      EXPECT_EQ(r.err, json_error("database_not_found", 3, not_found_at(c.path)));
    } else {
      EXPECT_EQ(r.err, "error: " + not_found_at(c.path) + "\n");
    }
  }
}

// When the first default folder has no database and the second one does, the second is chosen.
TEST_F(CliArgsTest, SecondDefaultFolderIsUsedWhenOnlyItHoldsTheDatabase) {
  const std::filesystem::path db = home_db("com.lunefield.ovrin");
  std::filesystem::create_directories(db.parent_path());
  { FixtureDb fixture(db); }
  // The folder is chosen; whatever opening it gives, it is not "not found".
  const ProcessResult r = ovrin({"meetings", "list"});
  // Any exit code but 3 passes, since only the choice of folder is under test; stderr is printed
  // on failure.
  EXPECT_NE(r.exit_code, 3) << r.err;
}

// With HOME empty, the home folder comes from the user's password entry instead.
TEST_F(CliArgsTest, EmptyHomeFallsBackToTheUserDatabase) {
  const passwd *entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  const std::string expected =
      std::string(entry->pw_dir) + "/Library/Application Support/com.lunefield.ovrin.dev/app.db";
  // A database already there would be found, and the not-found outcome could not be checked.
  if (std::filesystem::exists(expected))
    GTEST_SKIP() << "a real database is installed";
  // "ovrin-dev" selects the dev folder, so the expected path is under the password entry's home,
  // not the empty HOME.
  const ProcessResult r = ovrin({"meetings", "list"}, {{"HOME", ""}}, "ovrin-dev");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "error: " + not_found_at(expected) + "\n");
}

// Whether errors are JSON is decided by a raw scan of the arguments for "--json", whatever role
// the parser later gives that token.
TEST_F(CliArgsTest, ErrorFormFollowsTheRawScan) {
  TempDir dir;
  const std::string missing = dir.file("missing.db").string();
  // "--json" after "--" is the meeting id, not the flag, yet errors are JSON.
  ProcessResult r = ovrin({"--db-path", missing, "meetings", "get", "--", "--json"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, json_error("database_not_found", 3, not_found_at(missing)));

  // A path with bytes that are not UTF-8 shows U+FFFD in both forms.
  const std::string odd = dir.path().string() + "/\xff\xfe.db";
  const std::string shown = dir.path().string() + "/\xEF\xBF\xBD\xEF\xBF\xBD.db";
  // The text form and the JSON form both show the replacement characters.
  r = ovrin({"meetings", "list", "--db-path", odd});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "error: " + not_found_at(shown) + "\n");
  r = ovrin({"meetings", "list", "--db-path", odd, "--json"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, json_error("database_not_found", 3, not_found_at(shown)));

  // A directory is no database file; nothing is created there.
  r = ovrin({"mcp", "--db-path", dir.path().string()}, {});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "error: " + not_found_at(dir.path().string()) + "\n");
  // The directory stays empty, so no database or side file was created in it.
  EXPECT_TRUE(list_dir(dir.path()).empty());
}

} // namespace
} // namespace ovrin::test
