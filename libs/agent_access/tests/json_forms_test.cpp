/*
 * Pins the exact JSON text that to_json produces for each meeting record type in two forms.
 * nlohmann::ordered_json keeps members in the order to_json inserts them, and nlohmann::json
 * writes object keys in sorted order. Each test builds records by hand, serialises them and
 * compares the dump() text byte for byte, so any change of member name, order, null handling or
 * escaping shows up as a string mismatch. Absent optional fields print as null, while empty
 * strings stay "". JSON values held inside records, such as transcript words, keep their own
 * sorted key order in both forms.
 */
#include "ovrin/agent_access/json_forms.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ovrin::agent_access {
namespace {

using Direct = nlohmann::ordered_json;
using Generic = nlohmann::json;

// Fills every Meeting field with a distinct value so a misplaced member is visible. The title
// mixes a newline, quotes and Cyrillic to check escaping next to raw UTF-8 output, and ended_at is
// empty to show that an empty string stays "" rather than becoming null.
Meeting sample_meeting() {
  Meeting m;
  m.id = "m1";
  m.title = "Line\n\"quoted\" Встреча";
  m.title_is_default = false;
  m.kind = "meeting";
  m.status = "done";
  m.created_at = "2024-01-01T10:00:00Z";
  m.updated_at = "2024-01-01T11:00:00Z";
  m.started_at = "2024-01-01T10:05:00Z";
  m.ended_at = "";
  m.timezone = "Europe/Berlin";
  m.language = "de";
  m.series_id = "s1";
  // A negative sort_order checks that signed integers print with their sign; the empty title stays
  // an empty string.
  m.note = Document{"n1", "note", "t0", "", "Notes body", -3, "c", "u"};
  m.summaries = {Document{"d1", "summary", "t1", "Recap", "- point", 2, "c1", "u1"}};
  m.participants = {Participant{"h1", "Ann", "ann@example.org", "host", "CTO", "o1", "Org"}};
  // The first item's absent completed_at must print as null and the second's set value as a
  // string; the second's empty assignee and due date stay empty strings.
  m.action_items = {ActionItem{"a1", "h1", "open", "Do it", "2024-02-01", std::nullopt},
                    ActionItem{"a2", "", "done", "Did it", "", std::string("2024-01-02")}};
  return m;
}

TEST(JsonForms, MeetingBothForms) {
  const auto meeting = sample_meeting();
  // The ordered form lists members in Meeting field order and nests note, summaries, participants
  // and action items as full objects; dump(2) indents by two spaces and leaves non-ASCII
  // characters unescaped.
  EXPECT_EQ(to_json<Direct>(meeting).dump(2), R"({
  "id": "m1",
  "title": "Line\n\"quoted\" Встреча",
  "title_is_default": false,
  "kind": "meeting",
  "status": "done",
  "created_at": "2024-01-01T10:00:00Z",
  "updated_at": "2024-01-01T11:00:00Z",
  "started_at": "2024-01-01T10:05:00Z",
  "ended_at": "",
  "timezone": "Europe/Berlin",
  "language": "de",
  "series_id": "s1",
  "note": {
    "id": "n1",
    "kind": "note",
    "template_id": "t0",
    "title": "",
    "markdown": "Notes body",
    "sort_order": -3,
    "created_at": "c",
    "updated_at": "u"
  },
  "summaries": [
    {
      "id": "d1",
      "kind": "summary",
      "template_id": "t1",
      "title": "Recap",
      "markdown": "- point",
      "sort_order": 2,
      "created_at": "c1",
      "updated_at": "u1"
    }
  ],
  "participants": [
    {
      "human_id": "h1",
      "display_name": "Ann",
      "email": "ann@example.org",
      "role": "host",
      "job_title": "CTO",
      "organization_id": "o1",
      "organization_name": "Org"
    }
  ],
  "action_items": [
    {
      "id": "a1",
      "assignee_human_id": "h1",
      "status": "open",
      "text": "Do it",
      "due_at": "2024-02-01",
      "completed_at": null
    },
    {
      "id": "a2",
      "assignee_human_id": "",
      "status": "done",
      "text": "Did it",
      "due_at": "",
      "completed_at": "2024-01-02"
    }
  ]
})");
  // The generic form holds the same members, but every object, nested ones included, has its keys
  // sorted, while array elements keep their order.
  EXPECT_EQ(to_json<Generic>(meeting).dump(2), R"({
  "action_items": [
    {
      "assignee_human_id": "h1",
      "completed_at": null,
      "due_at": "2024-02-01",
      "id": "a1",
      "status": "open",
      "text": "Do it"
    },
    {
      "assignee_human_id": "",
      "completed_at": "2024-01-02",
      "due_at": "",
      "id": "a2",
      "status": "done",
      "text": "Did it"
    }
  ],
  "created_at": "2024-01-01T10:00:00Z",
  "ended_at": "",
  "id": "m1",
  "kind": "meeting",
  "language": "de",
  "note": {
    "created_at": "c",
    "id": "n1",
    "kind": "note",
    "markdown": "Notes body",
    "sort_order": -3,
    "template_id": "t0",
    "title": "",
    "updated_at": "u"
  },
  "participants": [
    {
      "display_name": "Ann",
      "email": "ann@example.org",
      "human_id": "h1",
      "job_title": "CTO",
      "organization_id": "o1",
      "organization_name": "Org",
      "role": "host"
    }
  ],
  "series_id": "s1",
  "started_at": "2024-01-01T10:05:00Z",
  "status": "done",
  "summaries": [
    {
      "created_at": "c1",
      "id": "d1",
      "kind": "summary",
      "markdown": "- point",
      "sort_order": 2,
      "template_id": "t1",
      "title": "Recap",
      "updated_at": "u1"
    }
  ],
  "timezone": "Europe/Berlin",
  "title": "Line\n\"quoted\" Встреча",
  "title_is_default": false,
  "updated_at": "2024-01-01T11:00:00Z"
})");
}

// An export prints the meeting's members at the top level rather than under a nested key, and
// appends a transcripts array after action_items. A default meeting gives empty strings, a null
// note and empty arrays.
TEST(JsonForms, ExportIsFlatWithTranscriptsLast) {
  MeetingExport e;
  e.meeting.id = "m2";
  e.meeting.title_is_default = true;
  Transcript t;
  t.id = "t1";
  t.source = "mic";
  t.provider = "p";
  t.model = "x";
  t.language = "en";
  t.started_at_ms = 0;
  t.memo = "";
  t.text = "Hi";
  // Words are arbitrary JSON values: an object, a bare string and the largest uint64_t. The object
  // was parsed into a sorted nlohmann::json, so its keys come out sorted even in the ordered form;
  // 1e100 prints as 1e+100 and the unsigned maximum prints exactly.
  t.words = {Generic::parse(R"({"text":"Hi","start":1.5,"confidence":1e100})"), Generic("bare"),
             Generic(18446744073709551615ULL)};
  // Objects inside arrays are sorted too: a comes before z, and b before y in the inner object.
  t.speaker_hints = {Generic::parse(R"({"z":1,"a":[{"y":2,"b":3}]})")};
  e.transcripts = {t};
  EXPECT_EQ(
      to_json<Direct>(e).dump(),
      R"({"id":"m2","title":"","title_is_default":true,"kind":"","status":"","created_at":"",)"
      R"("updated_at":"","started_at":"","ended_at":"","timezone":"","language":"","series_id":"",)"
      R"("note":null,"summaries":[],"participants":[],"action_items":[],"transcripts":[{"id":"t1",)"
      R"("source":"mic","provider":"p","model":"x","language":"en","started_at_ms":0,)"
      R"("ended_at_ms":null,"memo":"","text":"Hi","words":[{"confidence":1e+100,"start":1.5,)"
      R"("text":"Hi"},"bare",18446744073709551615],"speaker_hints":[{"a":[{"b":3,"y":2}],"z":1}]}]})");

  // A default Transcript prints started_at_ms as 0 but ended_at_ms as null unless set, so setting
  // it to -5 checks that the optional field carries a negative value through.
  e.transcripts.clear();
  e.transcripts.push_back(Transcript{});
  e.transcripts[0].ended_at_ms = -5;
  const auto tail = to_json<Direct>(e).dump();
  EXPECT_TRUE(tail.ends_with(R"("transcripts":[{"id":"","source":"","provider":"","model":"",)"
                             R"("language":"","started_at_ms":0,"ended_at_ms":-5,"memo":"",)"
                             R"("text":"","words":[],"speaker_hints":[]}]})"))
      << tail;
  // With no transcripts the key is still written, as an empty array right after action_items.
  e.transcripts.clear();
  EXPECT_TRUE(to_json<Direct>(e).dump().ends_with(R"("action_items":[],"transcripts":[]})"));
}

// Each case serialises one record in both forms as the table is built; the expected table below is
// matched by index, and SCOPED_TRACE names the failing case.
TEST(JsonForms, SmallRecordsBothForms) {
  struct Case {
    const char *name;
    std::string direct;
    std::string generic;
  };
  // A list item prints just ten members, ending in series_id, with no timezone, language or nested
  // collections.
  MeetingListItem item{"m1", "T", true, "k", "s", "c", "u", "st", "en", "se"};
  // Pagination takes offset, limit, returned, total and next_offset in that order; the two absent
  // optionals print as null.
  MeetingPage page{{item}, Pagination{40, 20, 1, std::nullopt, std::nullopt}};
  // The transcript page's words mix an object and a bare number, both printed as stored; total 450
  // and next_offset 200 are both set.
  TranscriptPage transcript_page{
      "m1",
      "Hello",
      {Generic::parse(R"({"transcript_id":"t1","text":"Hello"})"), Generic(3)},
      Pagination{0, 200, 2, 450, 200}};
  // The saturated case puts the 32-bit unsigned maximum in offset and next_offset to check that
  // they print as plain unsigned numbers, not wrapped or negative.
  const Case cases[] = {
      {"list item", to_json<Direct>(item).dump(), to_json<Generic>(item).dump()},
      {"meeting page", to_json<Direct>(page).dump(), to_json<Generic>(page).dump()},
      {"transcript page", to_json<Direct>(transcript_page).dump(),
       to_json<Generic>(transcript_page).dump()},
      {"saturated pagination",
       to_json<Direct>(Pagination{4294967295U, 200, 0, 0, 4294967295U}).dump(),
       to_json<Generic>(Pagination{4294967295U, 200, 0, 0, 4294967295U}).dump()},
  };
  const Case expected[] = {
      {"list item",
       R"({"id":"m1","title":"T","title_is_default":true,"kind":"k","status":"s",)"
       R"("created_at":"c","updated_at":"u","started_at":"st","ended_at":"en","series_id":"se"})",
       R"({"created_at":"c","ended_at":"en","id":"m1","kind":"k","series_id":"se",)"
       R"("started_at":"st","status":"s","title":"T","title_is_default":true,"updated_at":"u"})"},
      {"meeting page",
       R"({"meetings":[{"id":"m1","title":"T","title_is_default":true,"kind":"k","status":"s",)"
       R"("created_at":"c","updated_at":"u","started_at":"st","ended_at":"en","series_id":"se"}],)"
       R"("pagination":{"offset":40,"limit":20,"returned":1,"total":null,"next_offset":null}})",
       R"({"meetings":[{"created_at":"c","ended_at":"en","id":"m1","kind":"k","series_id":"se",)"
       R"("started_at":"st","status":"s","title":"T","title_is_default":true,"updated_at":"u"}],)"
       R"("pagination":{"limit":20,"next_offset":null,"offset":40,"returned":1,"total":null}})"},
      {"transcript page",
       R"({"meeting_id":"m1","text":"Hello","words":[{"text":"Hello","transcript_id":"t1"},3],)"
       R"("pagination":{"offset":0,"limit":200,"returned":2,"total":450,"next_offset":200}})",
       R"({"meeting_id":"m1","pagination":{"limit":200,"next_offset":200,"offset":0,)"
       R"("returned":2,"total":450},"text":"Hello","words":[{"text":"Hello",)"
       R"("transcript_id":"t1"},3]})"},
      {"saturated pagination",
       R"({"offset":4294967295,"limit":200,"returned":0,"total":0,"next_offset":4294967295})",
       R"({"limit":200,"next_offset":4294967295,"offset":4294967295,"returned":0,"total":0})"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(cases[i].direct, expected[i].direct);
    EXPECT_EQ(cases[i].generic, expected[i].generic);
  }
}

TEST(JsonForms, EscapingOfControlCharacters) {
  ActionItem item{"a", "", "", std::string("\x01\x1f\x7f\b\t\n\f\r/\\\"", 11), "", std::nullopt};
  EXPECT_EQ(
      to_json<Direct>(item).dump(),
      "{\"id\":\"a\",\"assignee_human_id\":\"\",\"status\":\"\",\"text\":"
      "\"\\u0001\\u001f\x7f\\b\\t\\n\\f\\r/\\\\\\\"\",\"due_at\":\"\",\"completed_at\":null}");
}

} // namespace
} // namespace ovrin::agent_access
