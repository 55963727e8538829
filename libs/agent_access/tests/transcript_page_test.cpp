/*
 * Exercises transcript_page on Transcript values built straight from rows, with no database. It
 * pins how page text is put together from word texts and paragraph breaks, how each word object
 * gets its owning transcript's id, and the paging arithmetic with its limit clamping. It also
 * checks that detail::page_from_rows, paging the raw rows, gives identical JSON for the same
 * offset and clamped limit.
 */
#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/transcript_pages.hpp"

#include "stored_word_pages.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

namespace ovrin::agent_access {
namespace {

using nlohmann::json;

// Only id and words_json are set; every other row field keeps its default before Transcript::from
// parses the row.
Transcript transcript(std::string id, std::string words_json) {
  db_app::SessionTranscriptRow row;
  row.id = std::move(id);
  row.words_json = std::move(words_json);
  return Transcript::from(std::move(row));
}

// ordered_json keeps insertion order, so the expected strings also pin the order of the page's
// fields.
std::string page_json(const TranscriptPage &page) {
  return to_json<nlohmann::ordered_json>(page).dump();
}

TEST(TranscriptPage, TextParagraphsAndTags) {
  struct Case {
    const char *name;
    std::vector<Transcript> transcripts;
    std::string json;
  };
  // Word texts are trimmed and space-joined in "text" but kept raw in "words". Each object word's
  // transcript_id is set to its own transcript's id, replacing any stored one ("X" becomes "A").
  const Case cases[] = {
      {"two transcripts, tag replaced",
       {transcript("A", R"([{"text":" one "},{"text":"two","transcript_id":"X"}])"),
        transcript("B", R"([{"text":"three\n"}])")},
       R"({"meeting_id":"m","text":"one two\n\nthree","words":[{"text":" one ",)"
       R"("transcript_id":"A"},{"text":"two","transcript_id":"A"},{"text":"three\n",)"
       R"("transcript_id":"B"}],"pagination":{"offset":0,"limit":200,"returned":3,"total":3,)"
       R"("next_offset":null}})"},
      {"string word splits a paragraph",
       {transcript("A", R"([{"text":"a"},"bare",{"text":"b"},7,null,[1]])")},
       R"({"meeting_id":"m","text":"a\n\nb","words":[{"text":"a","transcript_id":"A"},"bare",)"
       R"({"text":"b","transcript_id":"A"},7,null,[1]],"pagination":{"offset":0,"limit":200,)"
       R"("returned":6,"total":6,"next_offset":null}})"},
      {"textless middle run gives an empty paragraph",
       {transcript("A", R"([{"text":"a"}])"), transcript("B", R"([{"text":" "},{"x":1}])"),
        transcript("C", R"([{"text":"c"}])")},
       R"({"meeting_id":"m","text":"a\n\n\n\nc","words":[{"text":"a","transcript_id":"A"},)"
       R"({"text":" ","transcript_id":"B"},{"transcript_id":"B","x":1},{"text":"c",)"
       R"("transcript_id":"C"}],"pagination":{"offset":0,"limit":200,"returned":4,"total":4,)"
       R"("next_offset":null}})"},
      {"textless first run, textless last run",
       {transcript("A", R"([{"text":5}])"), transcript("B", R"([{"text":"b"}])"),
        transcript("C", R"([{}])")},
       R"({"meeting_id":"m","text":"\n\nb","words":[{"text":5,"transcript_id":"A"},{"text":"b",)"
       R"("transcript_id":"B"},{"transcript_id":"C"}],"pagination":{"offset":0,"limit":200,)"
       R"("returned":3,"total":3,"next_offset":null}})"},
      {"no transcripts",
       {},
       R"({"meeting_id":"m","text":"","words":[],"pagination":{"offset":0,"limit":200,)"
       R"("returned":0,"total":0,"next_offset":null}})"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(page_json(transcript_page("m", c.transcripts, 0, 200)), c.json);
  }
}

// 450 words over the given split: a string word every 50th word, a blank text
// every 7th; the rest "w<i>".
std::vector<std::string> words_450(std::initializer_list<int> split) {
  // i runs across all the lists, so word numbers and the string/blank pattern are global and do
  // not depend on how the 450 words are split.
  std::vector<std::string> lists;
  int i = 0;
  for (const int n : split) {
    std::string list = "[";
    for (int k = 0; k < n; ++k, ++i) {
      if (k > 0) {
        list += ",";
      }
      // For example, i = 49 gives "s49", and i = 10 (10 % 7 == 3) gives a blank text.
      if (i % 50 == 49) {
        list += fmt::format("\"s{}\"", i);
      } else if (i % 7 == 3) {
        list += R"({"text":"  "})";
      } else {
        list += fmt::format(R"({{"text":"w{}","start":{}}})", i, i);
      }
    }
    lists.push_back(list + "]");
  }
  return lists;
}

TEST(TranscriptPage, PagingOverFourHundredFiftyWords) {
  struct Case {
    std::uint32_t offset;
    std::uint32_t limit;
    std::uint64_t returned;
    std::optional<std::uint32_t> next;
    std::uint32_t effective_limit;
  };
  // Limits are clamped to 1..500, with 0 becoming 1 and 501 or 4294967295 becoming 500.
  // next_offset is offset + returned only while words remain: {0,200} gives 200 words with next
  // 200, and {400,200} gives the last 50 with next null.
  const Case cases[] = {
      {0, 200, 200, 200U, 200},
      {400, 200, 50, std::nullopt, 200},
      {450, 200, 0, std::nullopt, 200},
      {4294967295U, 500, 0, std::nullopt, 500},
      {0, 0, 1, 1U, 1},
      {0, 501, 450, std::nullopt, 500},
      {10, 4294967295U, 440, std::nullopt, 500},
      {449, 1, 1, std::nullopt, 1},
  };
  // The splits include an empty transcript and one-word transcripts, and the results must not
  // depend on the split.
  for (const auto split : {std::initializer_list<int>{300, 150}, {100, 0, 200, 150}, {1, 448, 1}}) {
    const auto lists = words_450(split);
    std::vector<Transcript> transcripts;
    std::vector<db_app::SessionTranscriptRow> rows;
    for (std::size_t t = 0; t < lists.size(); ++t) {
      db_app::SessionTranscriptRow row;
      row.id = fmt::format("t{}", t);
      row.words_json = lists[t];
      rows.push_back(row);
      transcripts.push_back(Transcript::from(row));
    }
    for (const auto &c : cases) {
      SCOPED_TRACE(fmt::format("split of {} offset {} limit {}", lists.size(), c.offset, c.limit));
      const auto page = transcript_page("m", transcripts, c.offset, c.limit);
      EXPECT_EQ(page.pagination,
                (Pagination{c.offset, c.effective_limit, c.returned, 450, c.next}));
      EXPECT_EQ(page.words.size(), c.returned);
      // page_from_rows receives the already clamped limit, and its JSON must equal
      // transcript_page's.
      EXPECT_EQ(page_json(detail::page_from_rows("m", rows, c.offset, c.effective_limit)),
                page_json(page));
    }
  }
  // The paragraph break falls where the first transcript ends; w297 is blank
  // and s299 a string word.
  const auto lists = words_450({300, 150});
  const auto page =
      transcript_page("m", {transcript("a", lists[0]), transcript("b", lists[1])}, 295, 10);
  // Within 295..304, blank w297 adds no text, string word s299 adds none but breaks the paragraph,
  // and the first transcript ends after word 299.
  EXPECT_EQ(page.text, "w295 w296 w298\n\nw300 w301 w302 w303");
}

// Malformed, non-array, byte-order-marked and oversized-number lists must page identically from
// raw rows and from parsed transcripts, for every offset 0..8 and limit 1..8.
TEST(TranscriptPage, StoredRowsGiveTheSamePage) {
  const std::string lists[] = {
      R"([{"text":"a","transcript_id":7},{"b":[1,{"d":2,"c":1}]},"s"])",
      "[1e400]",
      "not json",
      R"([123456789012345678901234567890, {"text":"big"}])",
      "\xEF\xBB\xBF[1]",
      R"({"text":"object"})",
      "[]",
      R"([{"text":"\u00e9 "},{"text":"x"}])",
  };
  std::vector<Transcript> transcripts;
  std::vector<db_app::SessionTranscriptRow> rows;
  int n = 0;
  for (const auto &list : lists) {
    db_app::SessionTranscriptRow row;
    row.id = fmt::format("t{}", n++);
    row.words_json = list;
    rows.push_back(row);
    transcripts.push_back(Transcript::from(row));
  }
  for (std::uint32_t offset = 0; offset < 9; ++offset) {
    for (std::uint32_t limit = 1; limit < 9; ++limit) {
      SCOPED_TRACE(fmt::format("offset {} limit {}", offset, limit));
      EXPECT_EQ(page_json(detail::page_from_rows("m", rows, offset, limit)),
                page_json(transcript_page("m", transcripts, offset, limit)));
    }
  }
}

} // namespace
} // namespace ovrin::agent_access
