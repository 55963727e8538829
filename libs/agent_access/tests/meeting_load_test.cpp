/*
 * Checks get_meeting, get_meeting_export and load_transcripts against SQLite fixture files built
 * through test::FixtureDb and opened with a read-only connection. Each test fills a fixture, opens
 * it, and then compares the loaded meeting's ordered JSON dump and to_markdown text with literal
 * strings, or compares error messages through error_of. Database failures come from dropping a
 * table after the connection is opened, so each drop must come after open and before the reads it
 * is meant to break.
 */
#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/meeting_load.hpp"

#include "support/fixture_db.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

namespace ovrin::agent_access {
namespace {

using test::Columns;

// Connects read-only to the fixture's own file. A failed connect is recorded as a non-fatal test
// failure carrying the connection error message.
db_core::Db open(const test::FixtureDb &fixture) {
  auto db = db_core::Db::connect_local_read_only(fixture.path());
  EXPECT_TRUE(db.has_value()) << db.error().message();
  return std::move(*db);
}

// Turns a result into one comparable string: the error message, or the literal "no error" on
// success. This lets a single EXPECT_EQ check success and each failure alike.
template <typename T> std::string error_of(const std::expected<T, Error> &result) {
  return result ? "no error" : result.error().message();
}

// Builds one meeting whose rows hit the loader's selection and ordering rules, as shown by the
// expected output of the next test.
void fill_meeting(test::FixtureDb &f) {
  // The title keeps its spaces in JSON but is trimmed in the Markdown heading. The NULL timezone
  // comes out as "", and folder_path and slug must not appear in either output.
  f.meeting("m1", Columns{{"title", " Planning "},
                          {"series_id", "s1"},
                          {"timezone", nullptr},
                          {"folder_path", "/secret"},
                          {"slug", "never-shown"}});
  // An earlier-created note candidate; the expected JSON picks document m1 ("the note") as the
  // note instead.
  f.document("n-old", "m1", Columns{{"created_at", "2023-01-01"}, {"body", "old note"}});
  f.document("m1", "m1", Columns{{"body", "the note"}, {"sort_order", 9}});
  // The trailing spaces of "two  " survive in JSON but not in Markdown, and template_id "tpl" is
  // carried through.
  f.document("d2", "m1",
             Columns{{"kind", "summary"},
                     {"title", "Second"},
                     {"sort_order", 2},
                     {"body", "two  "},
                     {"template_id", "tpl"}});
  // An empty title stays "" in JSON, while its Markdown heading reads "## Summary". Sort order -1
  // puts it before d2 (2).
  f.document("d1", "m1",
             Columns{{"kind", "summary"}, {"title", ""}, {"sort_order", -1}, {"body", "one"}});
  // Kinds "Summary" and " summary" differ from "summary" only in case or a leading space, and
  // neither appears among the summaries.
  f.document("d3", "m1", Columns{{"kind", "Summary"}, {"sort_order", 0}});
  f.document("d4", "m1", Columns{{"kind", " summary"}, {"sort_order", 0}});
  // A soft-deleted summary is left out.
  f.document("d5", "m1", Columns{{"kind", "summary"}, {"deleted_at", "2024"}});
  // A participant linked to this human takes name, email, job title and organization from the
  // human row. The organization name is looked up through organization_id.
  f.human("h1", Columns{{"name", "Ann Lee"},
                        {"email", "ann@x"},
                        {"job_title", "CTO"},
                        {"organization_id", "o1"}});
  f.organization("o1", Columns{{"name", "Acme"}});
  f.participant("p1", "m1", Columns{{"human_id", "h1"}, {"role", "host"}});
  // A participant with no human uses its display_name, and its role falls back to "attendee".
  f.participant("p2", "m1", Columns{{"display_name", "Guest"}, {"created_at", "2024-01-02"}});
  // Inserted first, but source_order 2 puts a2 after a1. Its "done" status turns into a ticked box
  // in Markdown.
  f.action_item("a2", "m1",
                Columns{{"source_order", 2}, {"status", "done"}, {"completed_at", "2024-01-05"}});
  f.action_item(
      "a1", "m1",
      Columns{{"source_order", 1}, {"assignee_human_id", "h1"}, {"due_at", "2024-02-01"}});
}

// Pins every field, key order and default of the assembled meeting. NULL completed_at stays null,
// while an unset due_at becomes "".
TEST(GetMeeting, AssemblesTheWholeMeeting) {
  test::TempDir dir;
  test::FixtureDb fixture(dir.file("app.db"));
  fill_meeting(fixture);
  const auto db = open(fixture);
  const auto meeting = get_meeting(db, GetMeetingInput{"m1"});
  ASSERT_TRUE(meeting.has_value()) << meeting.error().message();
  EXPECT_EQ(to_json<nlohmann::ordered_json>(*meeting).dump(2), R"({
  "id": "m1",
  "title": " Planning ",
  "title_is_default": false,
  "kind": "meeting",
  "status": "completed",
  "created_at": "2024-01-01T09:00:00Z",
  "updated_at": "2024-01-01T10:00:00Z",
  "started_at": "2024-01-01T09:00:00Z",
  "ended_at": "2024-01-01T09:30:00Z",
  "timezone": "",
  "language": "en",
  "series_id": "s1",
  "note": {
    "id": "m1",
    "kind": "note",
    "template_id": "",
    "title": "Notes",
    "markdown": "the note",
    "sort_order": 9,
    "created_at": "2024-01-01T09:00:00Z",
    "updated_at": "2024-01-01T10:00:00Z"
  },
  "summaries": [
    {
      "id": "d1",
      "kind": "summary",
      "template_id": "",
      "title": "",
      "markdown": "one",
      "sort_order": -1,
      "created_at": "2024-01-01T09:00:00Z",
      "updated_at": "2024-01-01T10:00:00Z"
    },
    {
      "id": "d2",
      "kind": "summary",
      "template_id": "tpl",
      "title": "Second",
      "markdown": "two  ",
      "sort_order": 2,
      "created_at": "2024-01-01T09:00:00Z",
      "updated_at": "2024-01-01T10:00:00Z"
    }
  ],
  "participants": [
    {
      "human_id": "h1",
      "display_name": "Ann Lee",
      "email": "ann@x",
      "role": "host",
      "job_title": "CTO",
      "organization_id": "o1",
      "organization_name": "Acme"
    },
    {
      "human_id": "",
      "display_name": "Guest",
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
      "assignee_human_id": "h1",
      "status": "open",
      "text": "Action a1",
      "due_at": "2024-02-01",
      "completed_at": null
    },
    {
      "id": "a2",
      "assignee_human_id": "",
      "status": "done",
      "text": "Action a2",
      "due_at": "",
      "completed_at": "2024-01-05"
    }
  ]
})");
  // The Markdown has a Series line because series_id is set, and a Participants line joining
  // display names. Summaries follow in sort_order under their own titles.
  EXPECT_EQ(meeting->to_markdown(), R"(# Planning

- ID: `m1`
- Date: 2024-01-01T09:00:00Z
- Series: `s1`
- Participants: Ann Lee, Guest

## Notes

the note

## Summary

one

## Second

two

## Action items

- [ ] Action a1
- [x] Action a2)");
}

// Covers a meeting with no child rows, ids that must not match, and failures that win over "not
// found".
TEST(GetMeeting, MissingMeetingsAndFailures) {
  test::TempDir dir;
  test::FixtureDb fixture(dir.file("app.db"));
  fixture.meeting("bare");
  // Soft-deleted meetings are not found, even when a document still points at them.
  fixture.meeting("gone", Columns{{"deleted_at", "2024-01-01"}});
  fixture.document("gone", "gone");
  const auto db = open(fixture);

  const auto bare = get_meeting(db, GetMeetingInput{"bare"});
  ASSERT_TRUE(bare.has_value());
  EXPECT_FALSE(bare->note.has_value());
  EXPECT_TRUE(bare->summaries.empty());
  EXPECT_TRUE(bare->participants.empty());
  EXPECT_TRUE(bare->action_items.empty());

  // The empty id and " bare" (with a leading space) are not trimmed or matched to "bare". Both
  // get_meeting and get_meeting_export report the same message.
  for (const char *id : {"nope", "gone", "", " bare"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(error_of(get_meeting(db, GetMeetingInput{id})),
              fmt::format("meeting '{}' not found", id));
    EXPECT_EQ(error_of(get_meeting_export(db, id)), fmt::format("meeting '{}' not found", id));
  }
  // Unlike get_meeting, load_transcripts does not check that the meeting exists: an unknown id
  // yields an empty list, not an error.
  const auto transcripts = load_transcripts(db, "nope");
  ASSERT_TRUE(transcripts.has_value());
  EXPECT_TRUE(transcripts->empty());

  // With action_items gone, even the unknown id "nope" reports the database error. So the failing
  // read runs before the meeting is reported missing.
  fixture.drop_table("action_items");
  for (const char *id : {"bare", "nope"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(error_of(get_meeting(db, GetMeetingInput{id})),
              "load meeting failed: error returned from database: (code: 1) no such table: "
              "action_items");
    EXPECT_EQ(error_of(get_meeting_export(db, id)),
              "load meeting failed: error returned from database: (code: 1) no such table: "
              "action_items");
  }
}

// Transcripts are ordered by started_at_ms, so t1 (1) comes before t2 (5), and the soft-deleted t3
// is left out.
TEST(GetMeetingExport, MeetingWithTranscripts) {
  test::TempDir dir;
  test::FixtureDb fixture(dir.file("app.db"));
  fixture.meeting("m1");
  fixture.meeting("m2");
  fixture.transcript("t2", "m1",
                     Columns{{"started_at_ms", 5},
                             {"ended_at_ms", nullptr},
                             {"words_json", R"([{"text":"b","z":0,"a":1}])"}});
  fixture.transcript("t1", "m1",
                     Columns{{"started_at_ms", 1},
                             {"words_json", R"([{"text":"a"}])"},
                             {"speaker_hints_json", R"([{"speaker":"S"}])"}});
  fixture.transcript("t3", "m1", Columns{{"deleted_at", "x"}});
  const auto db = open(fixture);

  const auto exported = get_meeting_export(db, "m1");
  ASSERT_TRUE(exported.has_value()) << exported.error().message();
  // Word object keys come back sorted ("a", "text", "z"), not in stored order. A NULL ended_at_ms
  // stays null, and missing speaker hints become [].
  EXPECT_EQ(to_json<nlohmann::ordered_json>(*exported).dump(),
            R"({"id":"m1","title":"Meeting m1","title_is_default":false,"kind":"meeting",)"
            R"("status":"completed","created_at":"2024-01-01T09:00:00Z","updated_at":)"
            R"("2024-01-01T10:00:00Z","started_at":"2024-01-01T09:00:00Z","ended_at":)"
            R"("2024-01-01T09:30:00Z","timezone":"UTC","language":"en","series_id":"",)"
            R"("note":null,"summaries":[],"participants":[],"action_items":[],"transcripts":)"
            R"([{"id":"t1","source":"microphone","provider":"local","model":"base","language":)"
            R"("en","started_at_ms":1,"ended_at_ms":60000,"memo":"","text":"a","words":)"
            R"([{"text":"a"}],"speaker_hints":[{"speaker":"S"}]},{"id":"t2","source":)"
            R"("microphone","provider":"local","model":"base","language":"en","started_at_ms":5,)"
            R"("ended_at_ms":null,"memo":"","text":"b","words":[{"a":1,"text":"b","z":0}],)"
            R"("speaker_hints":[]}]})");
  // With no series and no participants, the Series and Participants lines are omitted. Transcript
  // texts are joined by a blank line.
  EXPECT_EQ(exported->to_markdown(), "# Meeting m1\n\n- ID: `m1`\n- Date: 2024-01-01T09:00:00Z"
                                     "\n\n## Transcript\n\na\n\nb");

  const auto plain = get_meeting_export(db, "m2");
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(plain->transcripts.empty());

  // A failed transcript read surfaces as "load transcript failed" from both the export and
  // load_transcripts.
  fixture.drop_table("transcripts");
  EXPECT_EQ(error_of(get_meeting_export(db, "m1")),
            "load transcript failed: error returned from database: (code: 1) no such table: "
            "transcripts");
  EXPECT_EQ(error_of(load_transcripts(db, "m1")),
            "load transcript failed: error returned from database: (code: 1) no such table: "
            "transcripts");
}

// An id of 70000 characters still goes through every read. Errors from missing tables win over
// "not found", and a matching long id loads normally.
TEST(GetMeeting, ALongIdIsNotFoundOnlyAfterEveryReadSucceeded) {
  // Longer than 64 KiB: all five reads run, binding one copy of it.
  const std::string long_id(70000, 'q');
  struct Case {
    const char *name;
    const char *dropped_table; // nullptr: a healthy database
    std::string error;
  };
  const Case cases[] = {
      {"healthy", nullptr, fmt::format("meeting '{}' not found", long_id)},
      {"no documents", "session_documents",
       "load meeting failed: error returned from database: (code: 1) no such table: "
       "session_documents"},
      {"no action items", "action_items",
       "load meeting failed: error returned from database: (code: 1) no such table: "
       "action_items"},
  };
  // Each case gets a fresh fixture, so a table dropped in one case does not leak into the next.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::FixtureDb fixture(dir.file("app.db"));
    fixture.meeting("m1");
    if (c.dropped_table != nullptr) {
      fixture.drop_table(c.dropped_table);
    }
    const auto db = open(fixture);
    EXPECT_EQ(error_of(get_meeting(db, GetMeetingInput{long_id})), c.error);
    EXPECT_EQ(error_of(get_meeting_export(db, long_id)), c.error);
  }
  // A long id that names a meeting loads it.
  test::TempDir dir;
  test::FixtureDb fixture(dir.file("app.db"));
  fixture.meeting(long_id);
  fixture.participant("p1", long_id);
  const auto db = open(fixture);
  const auto meeting = get_meeting(db, GetMeetingInput{long_id});
  ASSERT_TRUE(meeting.has_value()) << meeting.error().message();
  EXPECT_EQ(meeting->id, long_id);
  EXPECT_EQ(meeting->participants.size(), 1U);
}

} // namespace
} // namespace ovrin::agent_access
