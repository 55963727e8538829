/*
 * Runs get_meeting_transcript against a fixture database. It checks default and clamped paging,
 * the ordering of transcripts by started_at_ms, and that an unparsable word list adds no words or
 * paragraphs. It also checks which error is reported when tables are missing. Each case is reduced
 * to its pagination JSON, or to the error text, for comparison.
 */
#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/transcript_pages.hpp"

#include "support/fixture_db.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

namespace ovrin::agent_access {
namespace {

using test::Columns;

// A word list of `n` words starting at number `from`: every 50th word a bare
// string, every 9th a blank text, the others {"text":"w<i>","start":i}.
std::string words(int from, int n) {
  std::string list = "[";
  for (int i = from; i < from + n; ++i) {
    // A comma goes before every word except the first.
    list += i > from ? "," : "";
    if (i % 50 == 49) {
      list += fmt::format("\"s{}\"", i);
    } else if (i % 9 == 4) {
      list += R"({"text":" "})";
    } else {
      list += fmt::format(R"({{"start":{},"text":"w{}"}})", i, i);
    }
  }
  return list + "]";
}

// Reduces a page to its pagination JSON, or to "error " followed by the message, so success and
// failure share one comparison.
std::string pagination(const std::expected<TranscriptPage, Error> &page) {
  return page ? to_json<nlohmann::ordered_json>(page->pagination).dump()
              : "error " + page.error().message();
}

TEST(GetMeetingTranscript, PagesOverStoredTranscripts) {
  test::TempDir dir;
  test::FixtureDb fixture(dir.file("app.db"));
  // m2: 450 words in two transcripts; m3: in three, the middle one broken.
  fixture.meeting("m2");
  // b is inserted before a, but started_at_ms puts a (words 0..299) first.
  fixture.transcript("b", "m2", Columns{{"started_at_ms", 2}, {"words_json", words(300, 150)}});
  fixture.transcript("a", "m2", Columns{{"started_at_ms", 1}, {"words_json", words(0, 300)}});
  fixture.meeting("m3");
  fixture.transcript("c1", "m3", Columns{{"started_at_ms", 1}, {"words_json", words(0, 100)}});
  // c2's unparsable list contributes no words, so m3 still totals 100 + 200 + 150 = 450.
  fixture.transcript("c2", "m3", Columns{{"started_at_ms", 2}, {"words_json", "[1,"}});
  fixture.transcript("c3", "m3", Columns{{"started_at_ms", 3}, {"words_json", words(100, 200)}});
  fixture.transcript("c4", "m3", Columns{{"started_at_ms", 4}, {"words_json", words(300, 150)}});
  // Transcripts whose meeting id names no meeting are not enough to make "none" found.
  fixture.transcript("orphan", "none", Columns{{"words_json", words(0, 3)}});
  auto db = db_core::Db::connect_local_read_only(fixture.path());
  ASSERT_TRUE(db.has_value());

  struct Case {
    const char *name;
    GetMeetingTranscriptInput input;
    std::string pagination;
  };
  // Offset defaults to 0 and limit to 200. A limit of 0 is raised to 1 and 1000 is lowered to 500.
  const Case cases[] = {
      {"m2 first page",
       {"m2", std::nullopt, std::nullopt},
       R"({"offset":0,"limit":200,"returned":200,"total":450,"next_offset":200})"},
      {"m2 offset 400",
       {"m2", 400U, std::nullopt},
       R"({"offset":400,"limit":200,"returned":50,"total":450,"next_offset":null})"},
      {"m2 offset 450",
       {"m2", 450U, 500U},
       R"({"offset":450,"limit":500,"returned":0,"total":450,"next_offset":null})"},
      {"m3 first page",
       {"m3", 0U, 0U},
       R"({"offset":0,"limit":1,"returned":1,"total":450,"next_offset":1})"},
      {"m3 offset 400",
       {"m3", 400U, 1000U},
       R"({"offset":400,"limit":500,"returned":50,"total":450,"next_offset":null})"},
      {"m3 offset 450",
       {"m3", 450U, std::nullopt},
       R"({"offset":450,"limit":200,"returned":0,"total":450,"next_offset":null})"},
      {"orphan transcripts",
       {"none", std::nullopt, std::nullopt},
       "error meeting 'none' not found"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pagination(get_meeting_transcript(*db, c.input)), c.pagination);
  }

  // Across the transcript boundary of m2 and of m3 (words 295..304).
  for (const char *id : {"m2", "m3"}) {
    SCOPED_TRACE(id);
    const auto page = get_meeting_transcript(*db, GetMeetingTranscriptInput{id, 295U, 10U});
    ASSERT_TRUE(page.has_value());
    // w301 (301 % 9 == 4) is blank, and s299 ends both the paragraph and the first transcript (a
    // in m2, c3 in m3).
    EXPECT_EQ(page->text, "w295 w296 w297 w298\n\nw300 w302 w303 w304");
    ASSERT_EQ(page->words.size(), 10U);
    // Stored key order is start, text, but the dump is sorted and the added transcript_id names
    // the owning transcript.
    EXPECT_EQ(page->words[0].dump(),
              std::string(R"({"start":295,"text":"w295","transcript_id":")") +
                  (id == std::string("m2") ? "a" : "c3") + "\"}");
    EXPECT_EQ(page->words[4].dump(), "\"s299\"");
  }
  // Between the runs of c1 and c3 stands the empty list of c2: no paragraph.
  const auto joined = get_meeting_transcript(*db, GetMeetingTranscriptInput{"m3", 97U, 6U});
  ASSERT_TRUE(joined.has_value());
  // Words 97..102 hold string word s99, which ends c1. The break that follows is a single one.
  EXPECT_EQ(joined->text, "w97 w98\n\nw100 w101 w102");

  // With transcripts gone, an existing meeting reports the transcript read error. "none" still
  // reports not found, so the meeting lookup happens first.
  fixture.drop_table("transcripts");
  EXPECT_EQ(pagination(get_meeting_transcript(*db, {"m2", std::nullopt, std::nullopt})),
            "error load transcript failed: error returned from database: (code: 1) no such "
            "table: transcripts");
  EXPECT_EQ(pagination(get_meeting_transcript(*db, {"none", std::nullopt, std::nullopt})),
            "error meeting 'none' not found");
  // With sessions gone, the meeting read itself fails and its error is reported.
  fixture.drop_table("sessions");
  EXPECT_EQ(pagination(get_meeting_transcript(*db, {"m2", std::nullopt, std::nullopt})),
            "error load meeting failed: error returned from database: (code: 1) no such table: "
            "sessions");
}

} // namespace
} // namespace ovrin::agent_access
