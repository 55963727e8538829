/*
 * Checks the two renderings of a doctor report: render gives line-based text and to_json a
 * structured value, both built from the same DoctorReport. The report holds the CLI version, an
 * overall ready flag and the database checks with an optional issue; the issue shows as an Issue
 * line in the text and as error in the JSON, where it is null when absent.
 */
#include "commands/doctor.hpp"

#include <gtest/gtest.h>

namespace ovrin::commands::doctor {
namespace {

// Builds a report whose ready flag is derived as opened and schema both true, the rule the
// expected outputs follow; exists does not take part.
DoctorReport report(std::string path, bool exists, bool opened, bool schema,
                    std::optional<std::string> issue) {
  return {"0.1.0", opened && schema, {std::move(path), exists, opened, schema, std::move(issue)}};
}

TEST(DoctorRender, TextAndJsonForms) {
  struct Case {
    const char *name;
    DoctorReport report;
    std::string text;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"ready", report("/data/app.db", true, true, true, std::nullopt),
       "Ovrin CLI 0.1.0\nReady: yes\nDatabase: /data/app.db\nExists: yes\nOpened read-only: "
       "yes\nSchema ready: yes",
       R"({
  "cli_version": "0.1.0",
  "ready": true,
  "database": {
    "path": "/data/app.db",
    "exists": true,
    "opened_read_only": true,
    "schema_ready": true,
    "error": null
  }
})"},
      {"schema issue", report("rel/ü \"q\".db", true, true, false, "schema check failed: x"),
       "Ovrin CLI 0.1.0\nReady: no\nDatabase: rel/ü \"q\".db\nExists: yes\nOpened read-only: "
       "yes\nSchema ready: no\nIssue: schema check failed: x",
       R"({
  "cli_version": "0.1.0",
  "ready": false,
  "database": {
    "path": "rel/ü \"q\".db",
    "exists": true,
    "opened_read_only": true,
    "schema_ready": false,
    "error": "schema check failed: x"
  }
})"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render(c.report), c.text);
    const auto json = to_json(c.report);
    ASSERT_TRUE(json.has_value());
    // Two-space indentation, matching the expected strings.
    EXPECT_EQ(json->dump(2), c.json);
  }
}

// A path that is not valid UTF-8 is still rendered as text with the bad byte replaced, but JSON
// conversion refuses it and returns a serialize-output error with exit code 1.
TEST(DoctorRender, PathThatIsNotUtf8) {
  const auto r = report("/tmp/a\xff"
                        "b.db",
                        false, false, false, "database file does not exist");
  EXPECT_EQ(render(r), "Ovrin CLI 0.1.0\nReady: no\nDatabase: /tmp/a\xef\xbf\xbd"
                       "b.db\nExists: no\nOpened read-only: no\nSchema ready: no\nIssue: "
                       "database file does not exist");
  const auto json = to_json(r);
  ASSERT_FALSE(json.has_value());
  EXPECT_EQ(json.error().message(),
            "serialize output failed: path contains invalid UTF-8 characters");
  EXPECT_EQ(json.error().exit_code(), 1);
}

} // namespace
} // namespace ovrin::commands::doctor
