// The meetings subcommands end to end on fixture databases: whole standard
// output, standard error and exit code of each subcommand in text and JSON.
#include "support/fixture_db.hpp"
#include "support/process.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ovrin::test {
namespace {

// The marker that the list table puts at the end of a cell it has cut short.
const std::string k_ellipsis = "\xE2\x80\xA6";

// The full expected result of one command: its exit code, its standard output and its standard
// error.
struct Expect {
  const char *name;
  std::vector<std::string> args;
  int exit_code;
  std::string out;
  std::string err;
};

// The database is held through a unique_ptr so that it can be built in SetUp, after m_dir exists.
// Every check then reads it through m_db->path().
class MeetingsTest : public ::testing::Test {
protected:
  // m1 has every kind of record: a note, two summaries, a participant, an action item and a
  // three-word transcript. m2 shares m1's series but has an empty, generated title and an empty
  // started_at. m3 has only a non-ASCII title and no series.
  void SetUp() override {
    m_db = std::make_unique<FixtureDb>(m_dir.file("app.db"));
    FixtureDb &db = *m_db;
    db.meeting("m1", {{"title", "Weekly sync"},
                      {"started_at", "2024-03-04T10:00:00Z"},
                      {"created_at", "2024-03-04T09:55:00Z"},
                      {"series_id", "s1"}});
    db.meeting("m2", {{"title", ""},
                      {"title_is_default", 1},
                      {"started_at", ""},
                      {"created_at", "2024-03-11T09:55:00Z"},
                      {"series_id", "s1"}});
    db.meeting("m3", {{"title", "\xC3\x9Cn\xC3\xAF"
                                "c\xC3\xB6"
                                "d\xC3\xA9"}});
    db.document("n1", "m1", {{"title", "Notes"}, {"body", "Agenda\n\n- one  "}});
    db.document(
        "d2", "m1",
        {{"kind", "summary"}, {"title", "Recap"}, {"body", " All good.\n"}, {"sort_order", 1}});
    db.document("d3", "m1",
                {{"kind", "summary"}, {"title", ""}, {"body", "Second."}, {"sort_order", 2}});
    db.participant("p1", "m1", {{"display_name", "Ada"}});
    db.action_item("a1", "m1", {{"text", "Send notes"}});
    db.transcript(
        "t1", "m1",
        {{"words_json", R"([{"text":"Hello","start_ms":0},{"text":"world","start_ms":500},)"
                        R"({"text":"again","start_ms":900}])"}});
    // The fixture's connection is closed before any subcommand opens the file.
    db.close();
  }

  // Puts the program name and --db-path before the subcommand's arguments. It runs with HOME and
  // the working directory set to the temporary directory, so no real home directory is used.
  ProcessResult ovrin(std::vector<std::string> args) {
    args.insert(args.begin(), {"ovrin", "--db-path", m_db->path().string()});
    return run_process(
        {ovrin_bin(), std::move(args), {{"HOME", m_dir.path().string()}}, m_dir.path()});
  }

  // Every case runs even after an earlier one fails, and SCOPED_TRACE marks which case each
  // failure belongs to.
  void check(const std::vector<Expect> &cases) {
    for (const Expect &c : cases) {
      SCOPED_TRACE(c.name);
      const ProcessResult r = ovrin(c.args);
      EXPECT_EQ(r.exit_code, c.exit_code);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
    }
  }

  TempDir m_dir;
  std::unique_ptr<FixtureDb> m_db;
};

// The text form trims bodies: the note's trailing spaces and the summary's leading space and final
// line feed are dropped. A summary with an empty title gets the heading "Summary". The constant
// has no final line feed; get adds one, and export appends the transcript section.
const std::string k_meeting_markdown = R"(# Weekly sync

- ID: `m1`
- Date: 2024-03-04T10:00:00Z
- Series: `s1`
- Participants: Ada

## Notes

Agenda

- one

## Recap

All good.

## Summary

Second.

## Action items

- [ ] Send notes)";

// The transcript section joins the words with single spaces: the three fixture words become "Hello
// world again".
const std::string k_export_markdown = k_meeting_markdown + "\n\n## Transcript\n\nHello world again";

// The record keeps the stored markdown as it is, trailing spaces and line feed included. Its
// fields come in a fixed order rather than sorted, and only the transcript words are sorted by key
// (start_ms before text).
const std::string k_export_json = R"({
  "id": "m1",
  "title": "Weekly sync",
  "title_is_default": false,
  "kind": "meeting",
  "status": "completed",
  "created_at": "2024-03-04T09:55:00Z",
  "updated_at": "2024-01-01T10:00:00Z",
  "started_at": "2024-03-04T10:00:00Z",
  "ended_at": "2024-01-01T09:30:00Z",
  "timezone": "UTC",
  "language": "en",
  "series_id": "s1",
  "note": {
    "id": "n1",
    "kind": "note",
    "template_id": "",
    "title": "Notes",
    "markdown": "Agenda\n\n- one  ",
    "sort_order": 0,
    "created_at": "2024-01-01T09:00:00Z",
    "updated_at": "2024-01-01T10:00:00Z"
  },
  "summaries": [
    {
      "id": "d2",
      "kind": "summary",
      "template_id": "",
      "title": "Recap",
      "markdown": " All good.\n",
      "sort_order": 1,
      "created_at": "2024-01-01T09:00:00Z",
      "updated_at": "2024-01-01T10:00:00Z"
    },
    {
      "id": "d3",
      "kind": "summary",
      "template_id": "",
      "title": "",
      "markdown": "Second.",
      "sort_order": 2,
      "created_at": "2024-01-01T09:00:00Z",
      "updated_at": "2024-01-01T10:00:00Z"
    }
  ],
  "participants": [
    {
      "human_id": "",
      "display_name": "Ada",
      "email": "",
      "role": "attendee",
      "job_title": "",
      "organization_id": "",
      "organization_name": ""
    }
  ],
  "action_items": [
    {
      "id": "a1",
      "assignee_human_id": "",
      "status": "open",
      "text": "Send notes",
      "due_at": "",
      "completed_at": null
    }
  ],
  "transcripts": [
    {
      "id": "t1",
      "source": "microphone",
      "provider": "local",
      "model": "base",
      "language": "en",
      "started_at_ms": 0,
      "ended_at_ms": 60000,
      "memo": "",
      "text": "Hello world again",
      "words": [
        {
          "start_ms": 0,
          "text": "Hello"
        },
        {
          "start_ms": 500,
          "text": "world"
        },
        {
          "start_ms": 900,
          "text": "again"
        }
      ],
      "speaker_hints": []
    }
  ]
})";

// The envelope around a record's pretty text, nested one level.
std::string envelope(const std::string &command, const std::string &data) {
  // After every line feed, two spaces are added so that each later line of the record sits one
  // level deeper. The first line follows "data": directly and is not indented. For example, "{\n
  // \"id\"" becomes "{\n    \"id\"", and the closing "}" becomes "  }".
  std::string nested;
  for (char c : data) {
    nested.push_back(c);
    if (c == '\n')
      nested += "  ";
  }
  // The envelope itself has no final line feed; the callers append the one the command prints.
  return "{\n  \"schema_version\": \"1\",\n  \"command\": \"" + command +
         "\",\n  \"data\": " + nested + "\n}";
}

// The DATE column is 24 characters plus a two-space gap. The TITLE column is as wide as the
// longest stored title, here "Weekly sync" (11), plus the gap. Widths count characters, as the m3
// rows show. A meeting without started_at is dated by created_at, rows are newest first, and an
// empty title is shown as "Untitled".
TEST_F(MeetingsTest, ListAndHistory) {
  const std::string table = "DATE                      TITLE        ID\n"
                            "2024-03-11T09:55:00Z      Untitled     m2\n"
                            "2024-03-04T10:00:00Z      Weekly sync  m1\n"
                            "2024-01-01T09:00:00Z      \xC3\x9Cn\xC3\xAF"
                            "c\xC3\xB6"
                            "d\xC3\xA9"
                            "      m3\n";
  // These cases show several rules. With --limit the JSON pagination has total null and
  // next_offset equal to the number returned (2). History without a series reports total 0 and
  // next_offset null. The search "M3" matches the id regardless of case.
  check({
      {"list", {"meetings", "list"}, 0, table, ""},
      {"list, a page as JSON",
       {"meetings", "list", "--json", "--limit", "2"},
       0,
       R"({
  "schema_version": "1",
  "command": "meetings.list",
  "data": [
    {
      "id": "m2",
      "title": "",
      "title_is_default": true,
      "kind": "meeting",
      "status": "completed",
      "created_at": "2024-03-11T09:55:00Z",
      "updated_at": "2024-01-01T10:00:00Z",
      "started_at": "",
      "ended_at": "2024-01-01T09:30:00Z",
      "series_id": "s1"
    },
    {
      "id": "m1",
      "title": "Weekly sync",
      "title_is_default": false,
      "kind": "meeting",
      "status": "completed",
      "created_at": "2024-03-04T09:55:00Z",
      "updated_at": "2024-01-01T10:00:00Z",
      "started_at": "2024-03-04T10:00:00Z",
      "ended_at": "2024-01-01T09:30:00Z",
      "series_id": "s1"
    }
  ],
  "pagination": {
    "offset": 0,
    "limit": 2,
    "returned": 2,
    "total": null,
    "next_offset": 2
  }
}
)",
       ""},
      {"list, search by id",
       {"meetings", "list", "-q", "M3"},
       0,
       "DATE                      TITLE    ID\n"
       "2024-01-01T09:00:00Z      \xC3\x9Cn\xC3\xAF"
       "c\xC3\xB6"
       "d\xC3\xA9  m3\n",
       ""},
      {"list, nothing matches",
       {"meetings", "list", "--series-id", "none"},
       0,
       "No meetings found.\n",
       ""},
      {"history, its own meeting included",
       {"meetings", "history", "m1"},
       0,
       "DATE                      TITLE        ID\n"
       "2024-03-11T09:55:00Z      Untitled     m2\n"
       "2024-03-04T10:00:00Z      Weekly sync  m1\n",
       ""},
      {"history without a series", {"meetings", "history", "m3"}, 0, "No meetings found.\n", ""},
      {"history without a series as JSON: total 0",
       {"meetings", "history", "m3", "--json"},
       0,
       R"({
  "schema_version": "1",
  "command": "meetings.history",
  "data": [],
  "pagination": {
    "offset": 0,
    "limit": 20,
    "returned": 0,
    "total": 0,
    "next_offset": null
  }
}
)",
       ""},
      {"history of no meeting",
       {"meetings", "history", "x"},
       2,
       "",
       "error: meeting 'x' not found\n"},
  });
}

// These cases show several rules. The note in text is printed as stored, with its trailing spaces,
// while --kind summary and --kind all render sections with trimmed bodies. A missing note is exit
// 2 in text but null data with exit 0 in JSON. An id with spaces is looked up exactly as given,
// without trimming.
TEST_F(MeetingsTest, GetAndNote) {
  check({
      {"get", {"meetings", "get", "m1"}, 0, k_meeting_markdown + "\n", ""},
      {"get as JSON",
       {"meetings", "get", "m1", "--json"},
       0,
       R"({
  "schema_version": "1",
  "command": "meetings.get",
  "data": {
    "id": "m1",
    "title": "Weekly sync",
    "title_is_default": false,
    "kind": "meeting",
    "status": "completed",
    "created_at": "2024-03-04T09:55:00Z",
    "updated_at": "2024-01-01T10:00:00Z",
    "started_at": "2024-03-04T10:00:00Z",
    "ended_at": "2024-01-01T09:30:00Z",
    "timezone": "UTC",
    "language": "en",
    "series_id": "s1",
    "note": {
      "id": "n1",
      "kind": "note",
      "template_id": "",
      "title": "Notes",
      "markdown": "Agenda\n\n- one  ",
      "sort_order": 0,
      "created_at": "2024-01-01T09:00:00Z",
      "updated_at": "2024-01-01T10:00:00Z"
    },
    "summaries": [
      {
        "id": "d2",
        "kind": "summary",
        "template_id": "",
        "title": "Recap",
        "markdown": " All good.\n",
        "sort_order": 1,
        "created_at": "2024-01-01T09:00:00Z",
        "updated_at": "2024-01-01T10:00:00Z"
      },
      {
        "id": "d3",
        "kind": "summary",
        "template_id": "",
        "title": "",
        "markdown": "Second.",
        "sort_order": 2,
        "created_at": "2024-01-01T09:00:00Z",
        "updated_at": "2024-01-01T10:00:00Z"
      }
    ],
    "participants": [
      {
        "human_id": "",
        "display_name": "Ada",
        "email": "",
        "role": "attendee",
        "job_title": "",
        "organization_id": "",
        "organization_name": ""
      }
    ],
    "action_items": [
      {
        "id": "a1",
        "assignee_human_id": "",
        "status": "open",
        "text": "Send notes",
        "due_at": "",
        "completed_at": null
      }
    ]
  }
}
)",
       ""},
      {"get keeps a generated title",
       {"meetings", "get", "m2"},
       0,
       "# Untitled meeting\n\n- ID: `m2`\n- Date: 2024-03-11T09:55:00Z\n- Series: `s1`\n",
       ""},
      {"note as held", {"meetings", "note", "m1"}, 0, "Agenda\n\n- one  \n", ""},
      {"note as JSON",
       {"meetings", "note", "m1", "--json"},
       0,
       "{\n  \"schema_version\": \"1\",\n  \"command\": \"meetings.note\",\n  \"data\": {\n"
       "    \"id\": \"n1\",\n    \"kind\": \"note\",\n    \"template_id\": \"\",\n"
       "    \"title\": \"Notes\",\n    \"markdown\": \"Agenda\\n\\n- one  \",\n"
       "    \"sort_order\": 0,\n    \"created_at\": \"2024-01-01T09:00:00Z\",\n"
       "    \"updated_at\": \"2024-01-01T10:00:00Z\"\n  }\n}\n",
       ""},
      {"summaries",
       {"meetings", "note", "m1", "--kind", "summary"},
       0,
       "## Recap\n\nAll good.\n\n## Summary\n\nSecond.\n",
       ""},
      {"note and summaries",
       {"meetings", "note", "m1", "--kind", "all"},
       0,
       "## Notes\n\nAgenda\n\n- one\n\n## Recap\n\nAll good.\n\n## Summary\n\nSecond.\n",
       ""},
      {"note and summaries as a generic object",
       {"meetings", "note", "m1", "--kind", "all", "--json"},
       0,
       R"({
  "schema_version": "1",
  "command": "meetings.note",
  "data": {
    "note": {
      "created_at": "2024-01-01T09:00:00Z",
      "id": "n1",
      "kind": "note",
      "markdown": "Agenda\n\n- one  ",
      "sort_order": 0,
      "template_id": "",
      "title": "Notes",
      "updated_at": "2024-01-01T10:00:00Z"
    },
    "summaries": [
      {
        "created_at": "2024-01-01T09:00:00Z",
        "id": "d2",
        "kind": "summary",
        "markdown": " All good.\n",
        "sort_order": 1,
        "template_id": "",
        "title": "Recap",
        "updated_at": "2024-01-01T10:00:00Z"
      },
      {
        "created_at": "2024-01-01T09:00:00Z",
        "id": "d3",
        "kind": "summary",
        "markdown": "Second.",
        "sort_order": 2,
        "template_id": "",
        "title": "",
        "updated_at": "2024-01-01T10:00:00Z"
      }
    ]
  }
}
)",
       ""},
      {"missing note in text mode",
       {"meetings", "note", "m3"},
       2,
       "",
       "error: note for meeting 'm3' not found\n"},
      {"missing note as JSON is null",
       {"meetings", "note", "m3", "--json"},
       0,
       "{\n  \"schema_version\": \"1\",\n  \"command\": \"meetings.note\",\n  \"data\": null\n}\n",
       ""},
      {"no summaries as JSON",
       {"meetings", "note", "m3", "--kind", "summary", "--json"},
       0,
       "{\n  \"schema_version\": \"1\",\n  \"command\": \"meetings.note\",\n  \"data\": []\n}\n",
       ""},
      {"no documents at all", {"meetings", "note", "m3", "--kind", "all"}, 0, "\n", ""},
      {"missing meeting", {"meetings", "get", "x"}, 2, "", "error: meeting 'x' not found\n"},
      {"missing meeting, spaces kept",
       {"meetings", "note", " m1 "},
       2,
       "",
       "error: meeting ' m1 ' not found\n"},
      {"missing meeting as JSON",
       {"meetings", "get", "x", "--json"},
       2,
       "",
       "{\n  \"error\": {\n    \"code\": \"not_found\",\n    \"exit_code\": 2,\n"
       "    \"message\": \"meeting 'x' not found\"\n  },\n  \"schema_version\": \"1\"\n}\n"},
  });
}

// Pages count words. With limit 2 the first page returns 2 of 3, so next_offset is 2 (offset plus
// returned). Offset 2 gives the last word, and a meeting without transcripts shows the default
// limit of 200 with next_offset null.
TEST_F(MeetingsTest, TranscriptPages) {
  check({
      {"first page", {"meetings", "transcript", "m1", "--limit", "2"}, 0, "Hello world\n", ""},
      {"first page as JSON",
       {"meetings", "transcript", "m1", "--limit", "2", "--json"},
       0,
       R"({
  "schema_version": "1",
  "command": "meetings.transcript",
  "data": {
    "meeting_id": "m1",
    "text": "Hello world",
    "words": [
      {
        "start_ms": 0,
        "text": "Hello",
        "transcript_id": "t1"
      },
      {
        "start_ms": 500,
        "text": "world",
        "transcript_id": "t1"
      }
    ]
  },
  "pagination": {
    "offset": 0,
    "limit": 2,
    "returned": 2,
    "total": 3,
    "next_offset": 2
  }
}
)",
       ""},
      {"last page", {"meetings", "transcript", "m1", "--offset", "2"}, 0, "again\n", ""},
      {"no transcripts",
       {"meetings", "transcript", "m3", "--json"},
       0,
       R"({
  "schema_version": "1",
  "command": "meetings.transcript",
  "data": {
    "meeting_id": "m3",
    "text": "",
    "words": []
  },
  "pagination": {
    "offset": 0,
    "limit": 200,
    "returned": 0,
    "total": 0,
    "next_offset": null
  }
}
)",
       ""},
      {"no meeting", {"meetings", "transcript", "x"}, 2, "", "error: meeting 'x' not found\n"},
  });
}

// Each form is checked twice. On standard output the content is followed by one line feed. Written
// with -o, the file holds exactly the content with no line feed added, and nothing is printed.
TEST_F(MeetingsTest, ExportForms) {
  struct Form {
    const char *name;
    std::vector<std::string> args;
    std::string content;
  };
  const std::vector<Form> forms = {
      {"markdown", {}, k_export_markdown},
      {"markdown in the envelope",
       {"--json"},
       "{\n  \"schema_version\": \"1\",\n  \"command\": \"meetings.export\",\n  \"data\": {\n"
       "    \"content\": \"" +
           [] {
             // Only line feeds need escaping here, because the export markdown contains no quote,
             // backslash or other control character.
             std::string escaped;
             for (char c : k_export_markdown)
               escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
             return escaped;
           }() +
           "\",\n    \"format\": \"markdown\"\n  }\n}"},
      {"bare record", {"--format", "json"}, k_export_json},
      {"record in the envelope",
       {"--format", "json", "--json"},
       envelope("meetings.export", k_export_json)},
  };
  for (const Form &form : forms) {
    SCOPED_TRACE(form.name);
    std::vector<std::string> args = {"meetings", "export", "m1"};
    args.insert(args.end(), form.args.begin(), form.args.end());
    ProcessResult r = ovrin(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, form.content + "\n");
    EXPECT_EQ(r.err, "");

    // Into a file: exactly the content, nothing printed.
    const auto file = m_dir.file(std::string("export-") + std::to_string(&form - forms.data()));
    // -o is appended to the same arguments, so the file gets the same form as the output checked
    // above.
    args.insert(args.end(), {"-o", file.string()});
    r = ovrin(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(file), form.content);
  }
}

TEST_F(MeetingsTest, ExportFiles) {
  const auto existing = m_dir.file("existing.md");
  // The temporary stream is closed at the end of the statement, so the 10000 bytes are in the file
  // before any run.
  std::ofstream(existing) << std::string(10000, 'x');
  const std::string exists_error = "error: output file already exists at " + existing.string() +
                                   "; pass --force to overwrite it\n";
  // A missing meeting is reported with exit 2 before the existing file is considered, even with
  // --force. A missing parent directory fails with exit 1 and the operating system's message.
  check({
      {"existing file", {"meetings", "export", "m1", "-o", existing.string()}, 4, "", exists_error},
      {"missing meeting before the existing file",
       {"meetings", "export", "x", "--output", existing.string(), "--force"},
       2,
       "",
       "error: meeting 'x' not found\n"},
      {"missing directory",
       {"meetings", "export", "m1", "-o", m_dir.file("no/m1.md").string()},
       1,
       "",
       "error: write export failed: No such file or directory (os error 2)\n"},
  });
  // None of the three failed runs touched the existing file.
  EXPECT_EQ(read_file(existing), std::string(10000, 'x'));

  const ProcessResult r = ovrin({"meetings", "export", "m1", "-o", existing.string(), "--force"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // The export is far shorter than the 10000 bytes that were there, so --force replaces the old
  // content instead of writing over its start.
  EXPECT_EQ(read_file(existing), k_export_markdown);
}

struct TableCase {
  const char *name;
  // Each entry pairs a meeting id with the columns stored for it.
  std::vector<std::pair<std::string, Columns>> meetings;
  std::string table;
};

// In the second case every stored title is empty, so the TITLE column takes its header's width of
// 5 and "Untitled" is cut to four letters plus k_ellipsis. The date of 25 characters is cut to 23
// plus k_ellipsis. In the third case the 60-character title caps the column at 48 (47 letters plus
// k_ellipsis), and shorter titles are padded to that width.
TEST(MeetingsListTableTest, Widths) {
  const std::vector<TableCase> cases = {
      {"empty database", {}, "No meetings found.\n"},
      {"every title empty, a 25-character date",
       {{"a", {{"title", ""}, {"started_at", "2024-03-04T10:00:00+01:00"}}}},
       "DATE                      TITLE  ID\n"
       "2024-03-04T10:00:00+01:" +
           k_ellipsis + "  Unti" + k_ellipsis + "  a\n"},
      {"a 60-character title: width 48",
       {{"a", {{"title", std::string(60, 'T')}, {"started_at", "2024-03-04"}}},
        {"b", {{"title", "Short"}, {"started_at", "2024-03-03"}}}},
       "DATE                      TITLE" + std::string(43, ' ') +
           "  ID\n"
           "2024-03-04                " +
           std::string(47, 'T') + k_ellipsis +
           "  a\n"
           "2024-03-03                Short" +
           std::string(43, ' ') + "  b\n"},
  };
  for (const TableCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own directory and database. The inner block closes the fixture before the
    // binary runs.
    TempDir dir;
    {
      FixtureDb db(dir.file("app.db"));
      for (const auto &[id, columns] : c.meetings)
        db.meeting(id, columns);
    }
    const ProcessResult r =
        run_process({ovrin_bin(),
                     {"ovrin", "meetings", "list", "--db-path", dir.file("app.db").string()},
                     {{"HOME", dir.path().string()}}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, c.table);
    EXPECT_EQ(r.err, "");
  }
}

TEST(MeetingsDatabaseTest, MissingAndBrokenDatabases) {
  TempDir dir;
  const auto path = dir.file("app.db");
  // Puts the program name and --db-path before the arguments and sets HOME, but unlike the
  // fixture's ovrin(), it passes no working directory.
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"ovrin", "--db-path", path.string()});
    return run_process({ovrin_bin(), std::move(args), {{"HOME", dir.path().string()}}});
  };
  // The file has not been created yet, so this is the missing-database error with exit 3.
  ProcessResult r = run({"meetings", "get", "m1"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "error: Ovrin database not found at " + path.string() +
                       "; start Ovrin once or pass --db-path\n");

  // Each database lacks one table, so exactly one read fails.
  struct Case {
    const char *name;
    const char *dropped;
    std::vector<std::string> args;
    std::string err;
  };
  const std::string no_documents =
      "load meeting failed: error returned from database: (code: 1) no such table: "
      "session_documents";
  const std::string no_transcripts =
      "load transcript failed: error returned from database: (code: 1) no such table: "
      "transcripts";
  // A failing read wins over not-found however long the id is.
  const std::string long_id(70000, 'q');
  // Even when the meeting does not exist, a failed read of session_documents is reported instead
  // of not-found, whatever the length of the id. An export to a file whose transcript read fails
  // ends with exit 1.
  const std::vector<Case> cases = {
      {"get", "session_documents", {"meetings", "get", "m1"}, "error: " + no_documents + "\n"},
      {"get of a missing meeting with a long id",
       "session_documents",
       {"meetings", "get", long_id},
       "error: " + no_documents + "\n"},
      {"export of a missing meeting with a long id",
       "session_documents",
       {"meetings", "export", long_id},
       "error: " + no_documents + "\n"},
      {"export as JSON",
       "session_documents",
       {"meetings", "export", "m1", "--json"},
       "{\n  \"error\": {\n    \"code\": \"operation_failed\",\n    \"exit_code\": 1,\n"
       "    \"message\": \"" +
           no_documents + "\"\n  },\n  \"schema_version\": \"1\"\n}\n"},
      {"list",
       "sessions",
       {"meetings", "list"},
       "error: list meetings failed: error returned from database: (code: 1) no such table: "
       "sessions\n"},
      {"transcript",
       "transcripts",
       {"meetings", "transcript", "m1"},
       "error: " + no_transcripts + "\n"},
      {"export",
       "transcripts",
       {"meetings", "export", "m1", "-o", dir.file("m1.md").string()},
       "error: " + no_transcripts + "\n"},
  };
  // Each case removes the file and builds a new database holding m1 but missing one table, so only
  // the read named in the message fails.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    {
      FixtureDb db(path);
      db.meeting("m1");
      db.drop_table(c.dropped);
    }
    r = run(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    // The directory holds only app.db afterwards: no failed export left a file behind, including
    // the one given -o m1.md.
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"app.db"});
  }

  // On a healthy database the long id is simply not found.
  std::filesystem::remove(path);
  {
    FixtureDb db(path);
    db.meeting("m1");
  }
  // With all tables present, the same long id is a plain not-found with exit 2, and the whole id
  // is printed.
  for (const char *command : {"get", "export"}) {
    SCOPED_TRACE(command);
    r = run({"meetings", command, long_id});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: meeting '" + long_id + "' not found\n");
  }
}

} // namespace
} // namespace ovrin::test
