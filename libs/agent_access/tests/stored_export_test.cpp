/*
 * Checks that the stored writers, which work from the raw words_json text, produce the same output
 * as the path that parses transcripts and dumps them with nlohmann::json. fill builds meetings
 * with edge-case and malformed word lists, a long generated list, and transcript ids that need
 * escaping. The export test compares pretty, compact and nested JSON and Markdown byte for byte.
 * The page test compares get_meeting_transcript, get_stored_transcript_page and transcript_page.
 * The last test pins that column-decoding errors come back unchanged through every read path.
 */
#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/meeting_load.hpp"
#include "ovrin/agent_access/stored_export.hpp"
#include "ovrin/agent_access/stored_transcript_page.hpp"
#include "ovrin/agent_access/transcript_pages.hpp"

#include "support/fixture_db.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <random>
#include <string>

namespace ovrin::agent_access {
namespace {

using test::Cell;
using test::Columns;

db_core::Db open(const test::FixtureDb &fixture) {
  auto db = db_core::Db::connect_local_read_only(fixture.path());
  EXPECT_TRUE(db.has_value()) << db.error().message();
  return std::move(*db);
}

template <typename T> std::string error_of(const std::expected<T, Error> &result) {
  return result ? "no error" : result.error().message();
}

// Stored word lists that take every path of the stored-text writer: plain
// objects in and out of key order, escapes, duplicate keys, numbers the
// writer rewrites, nested values, scalars, and texts that are no word list.
const char *const k_word_lists[] = {
    R"([{"text":" Hello ","speaker":"A","start_ms":1,"end_ms":2.5},{"text":""},{"speaker":"B"}])",
    R"([{"text":"w\u00f6rld\u00e9 \ud83d\ude00 \n tab\t"},"bare","esc\"aped",{"te\u0078t":"key"}])",
    R"([12345678901234567890123,-0,-0.0,1E5,18446744073709551615,-9223372036854775808,0.1e1])",
    R"([123456789012345678,-123456789012345678,1234567890123456789,0,-1,true,false,null])",
    R"([[1,[2,{"b":1,"a":2}]],{"z":1,"a":{"y":null,"b":true}},{},[],{"text":5},{"text":null}])",
    R"([{"text":"\u2003em\u3000"},{"text":"a\u0000b\"c\\/"},{"text":"dup","text":"last"}])",
    R"(  [ {"text":"second","b":1} , {"text":"  "}, {"text":"third" ,"a" : "x"} ]  )",
    R"([{"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,"k":11,"l":12,"m":13,"n":14,"o":15,"p":16,"q":17,"text":"many"}])",
    R"([{"text":"é","Text":"upper","tex":"short","texts":"long","":"empty"}])",
    R"([{"text":"\u00E9t\u00e9 \/ \ud834\udd1e \u001f\u007f\b\f\r","end_ms":3,"speaker":"S\"q\""}])",
    R"(["\u0000\\\"x",{"s":"tab\there","text":"\t\n spaced \u2028"},{"text":"a\\"}])",
    R"([{"\u0074ext":"escaped key","b":1},{"text":"\u00e9","text":"last \u00e8"}])",
    R"([{"transcript_id":"old","text":"a"},{"text":"b","transcript_id":1,"transcript_id":2}])",
    R"([{"\u0074ranscript_id":"esc","text":"c"},{"transcript_id":{"x":[1]}},{"transcript_id":null}])",
    R"([{"transcript_i":1,"transcript_idz":2,"transcripts":3,"Transcript_id":4,"~":5,"\u00e9":6}])",
    R"([{"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,"k":11,"l":12,"m":13,"n":14,"o":15,"text":"sixteen"}])",
    R"([{"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,"k":11,"l":12,"m":13,"n":14,"transcript_id":0,"text":"tagged sixteen"}])",
    "[1e400]",
    "not json",
    R"({"text":"object"})",
    "\xEF\xBB\xBF[1]",
    "[]",
    "",
    R"([{"text":"unfinished"},)",
};

// A long word list in the shape the application stores, with a sprinkling of
// the other shapes.
std::string generated_words(std::size_t count) {
  // A fixed seed makes the generated list the same on every run. random() % 20 picks each special
  // shape (cases 0 to 4) about one time in twenty and the common shape otherwise.
  std::mt19937 random(7);
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      out += ',';
    }
    switch (random() % 20) {
    case 0:
      // Doubled braces are fmt's escapes for literal { and }. The "{}.5" gives fractional start_ms
      // values such as 3.5 for i = 3.
      out += fmt::format(R"({{"text":"caf\u00e9 {}","start_ms":{}.5}})", i, i);
      break;
    case 1:
      out += fmt::format(R"("plain {}")", i);
      break;
    case 2:
      out += fmt::format(R"({{"text":"  ","speaker":"Speaker {}"}})", i % 7);
      break;
    case 3:
      out += fmt::format(R"({{"text":"\u00e9t\u00e9\n{}","end_ms":{},"speaker":"\"S\""}})", i, i);
      break;
    case 4:
      // Holds a stale transcript_id, a duplicate "text" key, and a nested object with keys out of
      // order, all of which the writers must handle as the parser does.
      out += fmt::format(
          R"({{"transcript_id":"old","text":"w{}","text":"last","z":[{{"b":1,"a":2}}]}})", i);
      break;
    default:
      // For i = 1200 this gives "word200", "Speaker 2" (1200 / 500 % 6), start_ms 432000 and
      // end_ms 432300.
      out += fmt::format(R"({{"text":"word{}","speaker":"Speaker {}","start_ms":{},"end_ms":{}}})",
                         i % 1000, i / 500 % 6, i * 360, i * 360 + 300);
    }
  }
  return out + "]";
}

// Indents every line after the first by two spaces, turning a depth-0 pretty dump into what the
// writer emits at depth 1. The first line is left alone because the caller places it. For example,
// "{\n  \"a\": 1\n}" becomes "{\n    \"a\": 1\n  }".
std::string nested(const std::string &pretty) {
  std::string out;
  for (const char c : pretty) {
    out.push_back(c);
    if (c == '\n') {
      out += "  ";
    }
  }
  return out;
}

// Meeting m1 gets one transcript per k_word_lists entry, ids t00, t01 and so on. started_at_ms = n
// keeps them in list order.
void fill(test::FixtureDb &f) {
  f.meeting("m1", Columns{{"title", " Planning \"q\" "}, {"series_id", "s1"}});
  f.document("m1", "m1", Columns{{"body", "the note"}});
  f.document("d1", "m1", Columns{{"kind", "summary"}, {"body", "sum"}});
  f.participant("p1", "m1");
  f.action_item("a1", "m1", Columns{{"completed_at", nullptr}});
  int n = 0;
  for (const auto *words : k_word_lists) {
    f.transcript(fmt::format("t{:02}", n), "m1",
                 Columns{{"started_at_ms", n},
                         {"words_json", words},
                         {"speaker_hints_json", n % 2 == 0 ? R"([{"s":"A","b":1}])" : "x"},
                         {"ended_at_ms", n % 3 == 0 ? Cell(nullptr) : Cell(n * 10)}});
    ++n;
  }
  // "long" holds 20000 + 301 = 20301 words in two transcripts, which the paging cases of the next
  // test cross and reach the end of.
  f.meeting("long");
  f.transcript("long-a", "long",
               Columns{{"started_at_ms", 1}, {"words_json", generated_words(20000)}});
  f.transcript("long-b", "long",
               Columns{{"started_at_ms", 2}, {"words_json", generated_words(301)}});
  f.meeting("tags");
  // A transcript id with a quote, a backslash, a non-ASCII letter, a newline and a control byte.
  // It checks escaping where the writer inserts the id into each word.
  f.transcript("t\"\\\u00e9\n\x01", "tags",
               Columns{{"started_at_ms", 1}, {"words_json", generated_words(40)}});
  // Reuses the list with stale transcript_id keys, so each page must show them replaced by
  // "t-plain".
  f.transcript("t-plain", "tags", Columns{{"started_at_ms", 2}, {"words_json", k_word_lists[12]}});
  f.meeting("none");
}

// For each meeting, the stored export must match the parsed record's dump in every layout. Both
// StoredWords modes must also give the record's Markdown. "none" covers a meeting with no
// transcripts.
TEST(StoredMeetingExport, WritesTheBytesOfTheRecord) {
  test::TempDir dir;
  test::FixtureDb fixture(dir.file("app.db"));
  fill(fixture);
  const auto db = open(fixture);
  for (const std::string id : {"m1", "long", "none"}) {
    SCOPED_TRACE(id);
    const auto record = get_meeting_export(db, id);
    const auto stored = get_stored_meeting_export(db, id, StoredWords::keep);
    const auto text_only = get_stored_meeting_export(db, id, StoredWords::text_only);
    ASSERT_TRUE(record && stored && text_only);
    const auto json = to_json<nlohmann::ordered_json>(*record);
    const auto write = [&](JsonLayout layout, int depth) {
      std::string out;
      append_export_json(out, *stored, layout, depth);
      return out;
    };
    // Pretty at depth 0 equals dump(2), compact equals dump(), and pretty at depth 1 equals the
    // dump(2) text re-indented by nested.
    EXPECT_EQ(write(JsonLayout::pretty, 0), json.dump(2));
    EXPECT_EQ(write(JsonLayout::compact, 0), json.dump());
    EXPECT_EQ(write(JsonLayout::pretty, 1), nested(json.dump(2)));
    EXPECT_EQ(stored->to_markdown(), record->to_markdown());
    EXPECT_EQ(text_only->to_markdown(), record->to_markdown());
  }
}

// Compares three routes to one page: the parsed get_meeting_transcript, the stored page writer,
// and transcript_page over load_transcripts.
TEST(GetMeetingTranscript, PagesOfStoredWordsMatchTheParsedTranscripts) {
  test::TempDir dir;
  test::FixtureDb fixture(dir.file("app.db"));
  fill(fixture);
  const auto db = open(fixture);
  struct Case {
    std::string id;
    std::uint32_t offset;
    std::uint32_t limit;
  };
  // Offsets sit at boundaries. "long" 19990 + 20 crosses from long-a (20000 words) into long-b,
  // and 20301 equals the total, giving an empty page. "tags" 35 + 10 crosses its 40-word first
  // transcript.
  const Case cases[] = {{"m1", 0, 500},       {"m1", 3, 7},       {"m1", 40, 5},
                        {"m1", 44, 9},        {"long", 0, 200},   {"long", 19990, 20},
                        {"long", 19999, 500}, {"long", 20301, 1}, {"tags", 0, 500},
                        {"tags", 35, 10},     {"none", 0, 10}};
  for (const auto &c : cases) {
    SCOPED_TRACE(fmt::format("{} offset {} limit {}", c.id, c.offset, c.limit));
    const GetMeetingTranscriptInput input{c.id, c.offset, c.limit};
    const auto page = get_meeting_transcript(db, input);
    const auto stored = get_stored_transcript_page(db, input);
    const auto transcripts = load_transcripts(db, c.id);
    ASSERT_TRUE(page && stored && transcripts);
    const auto expected = transcript_page(c.id, *transcripts, c.offset, c.limit);
    const auto json = to_json<nlohmann::json>(expected).dump();
    EXPECT_EQ(to_json<nlohmann::json>(*page).dump(), json);
    // The "prefix " start checks that append_page_json appends to the string instead of replacing
    // it.
    std::string written = "prefix ";
    append_page_json(written, *stored);
    EXPECT_EQ(written, "prefix " + json);
    EXPECT_EQ(stored->text, expected.text);
    EXPECT_EQ(stored->pagination, expected.pagination);
  }
}

// Word text that is not UTF-8, or not TEXT at all, fails every read of it
// with the decoding error of words_json, also when a later column is bad too;
// a later column alone gives its own error.
TEST(StoredWords, DecodingErrorsStayThoseOfTheRowReader) {
  struct Case {
    std::string name;
    Columns columns;
    std::string error;
  };
  // Every expected error shares this prefix and then names the first column the row reader could
  // not decode.
  const std::string words = "load transcript failed: error occurred while decoding column ";
  // The cast entries store bytes as TEXT without checking them, so the failure shows up only when
  // the column is decoded.
  const Case cases[] = {
      {"invalid UTF-8 inside a word",
       {{"words_json", Cell::sql(R"(CAST(x'5b7b2274223a2261ff227d5d' AS TEXT))")}},
       words + "\"words_json\": invalid utf-8 sequence of 1 bytes from index 8"},
      {"invalid UTF-8 outside JSON strings",
       {{"words_json", Cell::sql("CAST(x'5bff5d' AS TEXT)")}},
       words + "\"words_json\": invalid utf-8 sequence of 1 bytes from index 1"},
      {"truncated UTF-8",
       {{"words_json", Cell::sql("CAST(x'5b22e282' AS TEXT)")}},
       words + "\"words_json\": incomplete utf-8 byte sequence from index 2"},
      {"BLOB",
       {{"words_json", Cell::blob("[]")}},
       words + "\"words_json\": mismatched types; value type text (SQL type TEXT) is not "
               "compatible with stored SQL type BLOB"},
      {"INTEGER",
       {{"words_json", 42}},
       words + "\"words_json\": mismatched types; value type text (SQL type TEXT) is not "
               "compatible with stored SQL type INTEGER"},
      {"REAL",
       {{"words_json", 1.5}},
       words + "\"words_json\": mismatched types; value type text (SQL type TEXT) is not "
               "compatible with stored SQL type REAL"},
      {"bad words before a bad later column",
       {{"words_json", Cell::sql("CAST(x'ff' AS TEXT)")},
        {"metadata_json", Cell::sql("CAST(x'ff' AS TEXT)")}},
       words + "\"words_json\": invalid utf-8 sequence of 1 bytes from index 0"},
      {"good words before a bad later column",
       {{"words_json", "[]"}, {"created_at", 5}},
       words + "\"created_at\": mismatched types; value type text (SQL type TEXT) is not "
               "compatible with stored SQL type INTEGER"},
      {"an earlier bad column",
       {{"memo", 5}, {"words_json", Cell::sql("CAST(x'ff' AS TEXT)")}},
       words + "\"memo\": mismatched types; value type text (SQL type TEXT) is not "
               "compatible with stored SQL type INTEGER"},
      {"NULL words and broken JSON read fine", {{"words_json", nullptr}}, "no error"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::FixtureDb fixture(dir.file("app.db"));
    fixture.meeting("m1");
    // t0 holds broken JSON in every case, so any error comes from t1's columns alone.
    fixture.transcript("t0", "m1", Columns{{"started_at_ms", 0}, {"words_json", "[{"}});
    fixture.transcript("t1", "m1", c.columns);
    const auto db = open(fixture);
    EXPECT_EQ(error_of(load_transcripts(db, "m1")), c.error);
    EXPECT_EQ(error_of(get_meeting_transcript(db, GetMeetingTranscriptInput{"m1", 0, 5})), c.error);
    // text_only still decodes words_json, so it reports the same error as keep.
    for (const auto words_kept : {StoredWords::keep, StoredWords::text_only}) {
      EXPECT_EQ(error_of(get_stored_meeting_export(db, "m1", words_kept)), c.error);
    }
  }
}

} // namespace
} // namespace ovrin::agent_access
