/*
 * Checks the CLI error type from four sides: its message, its code string, its process exit code
 * and its JSON object, which nests code, exit_code and message under error next to a
 * schema_version. Errors come from named kinds, from operation_failed with a Context that supplies
 * the message prefix, and from access-layer errors through Error::from, whose message must equal
 * the source error's own. error_object_json builds the same object shape for parser messages, and
 * os_error_text formats an OS error number.
 */
#include "error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovrin::error {
namespace {

// One error together with every expected view of it; json is the exact text that to_json must
// produce.
struct Case {
  const char *name;
  Error error;
  std::string message;
  std::string code;
  int exit_code;
  std::string json;
};

// The cases fix the exit codes by kind: not found 2, database not found 3, output exists 4,
// operation failed 1. Path bytes that are not UTF-8 are replaced in both the message and the JSON,
// while a relative output path is kept as written.
TEST(ErrorTest, DisplayCodesExitCodesAndJsonObject) {
  const std::vector<Case> cases = {
      {"not found", Error(Error::NotFound{"meeting 'm1'"}), "meeting 'm1' not found", "not_found",
       2,
       R"({
  "error": {
    "code": "not_found",
    "exit_code": 2,
    "message": "meeting 'm1' not found"
  },
  "schema_version": "1"
})"},
      {"database not found, path bytes that are not UTF-8 show as U+FFFD",
       Error(Error::DatabaseNotFound{std::filesystem::path("/data/a\xff\xfe"
                                                           "b/app.db")}),
       "Ovrin database not found at /data/a\xEF\xBF\xBD\xEF\xBF\xBD"
       "b/app.db; start Ovrin once "
       "or pass --db-path",
       "database_not_found", 3,
       "{\n  \"error\": {\n    \"code\": \"database_not_found\",\n    \"exit_code\": 3,\n"
       "    \"message\": \"Ovrin database not found at /data/a\xEF\xBF\xBD\xEF\xBF\xBD"
       "b/app.db; "
       "start Ovrin once or pass --db-path\"\n  },\n  \"schema_version\": \"1\"\n}"},
      {"output exists keeps a relative path", Error(Error::OutputExists{"out/m1.md"}),
       "output file already exists at out/m1.md; pass --force to overwrite it", "output_exists", 4,
       R"({
  "error": {
    "code": "output_exists",
    "exit_code": 4,
    "message": "output file already exists at out/m1.md; pass --force to overwrite it"
  },
  "schema_version": "1"
})"},
      {"operation failed",
       Error::operation_failed(Context::load_meeting,
                               "error returned from database: (code: 1) no such table: sessions"),
       "load meeting failed: error returned from database: (code: 1) no such table: sessions",
       "operation_failed", 1,
       R"({
  "error": {
    "code": "operation_failed",
    "exit_code": 1,
    "message": "load meeting failed: error returned from database: (code: 1) no such table: sessions"
  },
  "schema_version": "1"
})"},
      {"escaping: quote, backslash, short forms, U+001F, U+007F, emoji and solidus",
       Error::operation_failed(Context::write_export,
                               "a\"b\\c\bd\te\nf\fg\rh\x1fi\x7fj\xF0\x9F\x98\x80k/l\x01"),
       "write export failed: a\"b\\c\bd\te\nf\fg\rh\x1fi\x7fj\xF0\x9F\x98\x80k/l\x01",
       "operation_failed", 1,
       "{\n  \"error\": {\n    \"code\": \"operation_failed\",\n    \"exit_code\": 1,\n"
       "    \"message\": \"write export failed: a\\\"b\\\\c\\bd\\te\\nf\\fg\\rh\\u001fi\x7fj"
       "\xF0\x9F\x98\x80k/l\\u0001\"\n  },\n  \"schema_version\": \"1\"\n}"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.exit_code(), c.exit_code);
    // Compared as exact text, so key order, two-space indentation and escaping all count.
    EXPECT_EQ(c.error.to_json(), c.json);
  }
}

// Each listed Context maps to a fixed prefix followed by " failed: " and the detail text.
TEST(ErrorTest, EveryContextText) {
  const std::vector<std::pair<Context, std::string>> cases = {
      {Context::resolve_database_path, "resolve database path failed: x"},
      {Context::open_database, "open database failed: x"},
      {Context::serialize_output, "serialize output failed: x"},
      {Context::write_export, "write export failed: x"},
      {Context::start_mcp_server, "start MCP server failed: x"},
      {Context::run_mcp_server, "run MCP server failed: x"},
      {Context::load_meeting, "load meeting failed: x"},
      {Context::list_meetings, "list meetings failed: x"},
      {Context::load_transcript, "load transcript failed: x"},
  };
  for (const auto &[context, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Error::operation_failed(context, "x").message(), text);
  }
}

// Parser text is kept whole, with its line breaks written as \n escapes, in the same layout
// to_json uses.
TEST(ErrorTest, ArgumentErrorObjectKeepsParserTextWithLineBreaks) {
  EXPECT_EQ(error_object_json("invalid_arguments", 2, "ID is required\nRun with --help.\n"),
            R"({
  "error": {
    "code": "invalid_arguments",
    "exit_code": 2,
    "message": "ID is required\nRun with --help.\n"
  },
  "schema_version": "1"
})");
  // Bytes that are not UTF-8 (an unexpected argument echoed by the parser)
  // still give a JSON object.
  EXPECT_EQ(
      error_object_json("invalid_arguments", 2, "not expected: \xff"),
      "{\n  \"error\": {\n    \"code\": \"invalid_arguments\",\n    \"exit_code\": 2,\n"
      "    \"message\": \"not expected: \xEF\xBF\xBD\"\n  },\n  \"schema_version\": \"1\"\n}");
}

// Wrapping an access-layer error keeps its message exactly, maps a missing meeting to exit code 2
// and database failures to 1, and keeps the spaces around the meeting id.
TEST(ErrorTest, FromAccessErrorsReadsLikeTheAccessError) {
  // A driver error built from a database code and text, reused as the cause of each load and list
  // error.
  const auto driver = db_core::Error::database(1, "no such table: sessions");
  const std::vector<agent_access::Error> cases = {
      agent_access::Error::meeting_not_found(" m1 "),
      agent_access::Error::load_meeting(driver),
      agent_access::Error::list_meetings(driver),
      agent_access::Error::load_transcript(driver),
  };
  const std::vector<std::pair<std::string, int>> expected = {
      {"meeting ' m1 ' not found", 2},
      {"load meeting failed: error returned from database: (code: 1) no such table: sessions", 1},
      {"list meetings failed: error returned from database: (code: 1) no such table: sessions", 1},
      {"load transcript failed: error returned from database: (code: 1) no such table: sessions",
       1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    const Error e = Error::from(cases[i]);
    EXPECT_EQ(e.message(), expected[i].first);
    EXPECT_EQ(e.message(), cases[i].message());
    EXPECT_EQ(e.exit_code(), expected[i].second);
  }
  // Notes have their own not-found message that names the meeting.
  EXPECT_EQ(Error::note_not_found("m1").message(), "note for meeting 'm1' not found");
}

// Formats an OS error number as its system description followed by the number in parentheses; 2
// and 17 are ENOENT and EEXIST.
TEST(ErrorTest, OsErrorText) {
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(17), "File exists (os error 17)");
}

} // namespace
} // namespace ovrin::error
