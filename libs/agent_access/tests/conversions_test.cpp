/*
 * Checks how stored session rows become agent records. A transcript row becomes a Transcript whose
 * words and speaker hints are read from JSON text and whose plain text is built from the words;
 * the record is then rendered back to ordered JSON. A document body becomes markdown only for one
 * exact format name. Action item and participant rows are cut down to the fields their records
 * keep.
 */
#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/records.hpp"
#include "ovrin/db_app/session_types.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ovrin::agent_access {
namespace {

// Every field except the two JSON texts is fixed, so each expected JSON differs only through words
// and hints. ended_at_ms keeps its default, which the output shows as null.
db_app::SessionTranscriptRow transcript_row(std::string words, std::string hints = "[]") {
  db_app::SessionTranscriptRow row;
  row.id = "t1";
  row.workspace_id = "w";
  row.owner_user_id = "o";
  row.session_id = "m1";
  row.source = "mic";
  row.provider = "prov";
  row.model = "mod";
  row.language = "en";
  row.started_at_ms = 1000;
  row.audio_attachment_id = "att";
  row.memo = "memo";
  row.words_json = std::move(words);
  row.speaker_hints_json = std::move(hints);
  row.metadata_json = "{}";
  return row;
}

TEST(Conversions, TranscriptWordsAndText) {
  struct Case {
    const char *name;
    std::string words;
    std::string hints;
    std::string json;
  };
  // Text joins the trimmed, non-empty string texts with one space, so " Hello " and "world" give
  // "Hello world". Empty, missing or non-string texts add nothing to text but stay in words. Keys
  // inside a word come out sorted, while the record's own fields keep their order. Trimming also
  // removes no-break and ideographic spaces. Hints that fail to parse become empty without losing
  // the words.
  const Case cases[] = {
      {"five words",
       R"([{"text":" Hello "},{"text":""},{"text":"world","z":1,"a":2},{"start":1},"bare"])",
       R"([{"speaker":"A"}])",
       R"({"id":"t1","source":"mic","provider":"prov","model":"mod","language":"en",)"
       R"("started_at_ms":1000,"ended_at_ms":null,"memo":"memo","text":"Hello world","words":)"
       R"([{"text":" Hello "},{"text":""},{"a":2,"text":"world","z":1},{"start":1},"bare"],)"
       R"("speaker_hints":[{"speaker":"A"}]})"},
      {"object words_json", "{}", "[]",
       R"({"id":"t1","source":"mic","provider":"prov","model":"mod","language":"en",)"
       R"("started_at_ms":1000,"ended_at_ms":null,"memo":"memo","text":"","words":[],)"
       R"("speaker_hints":[]})"},
      {"broken hints keep words", R"([{"text":"\u00a0hi\u3000"},{"text":5},{"text":null},1])", "[{",
       R"({"id":"t1","source":"mic","provider":"prov","model":"mod","language":"en",)"
       R"("started_at_ms":1000,"ended_at_ms":null,"memo":"memo","text":"hi","words":)"
       "[{\"text\":\"\u00a0hi\u3000\"},{\"text\":5},{\"text\":null},1],\"speaker_hints\":[]}"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        to_json<nlohmann::ordered_json>(Transcript::from(transcript_row(c.words, c.hints))).dump(),
        c.json);
  }
  // These all fail as lists and leave words, hints and text empty: JSON null, empty text, a
  // cut-off array, two values, a JSON string holding an array, and an array behind a UTF-8 byte
  // order mark.
  for (const char *broken : {"null", "", "[1,", "[1] [2]", "\"[]\"", "\xEF\xBB\xBF[1]"}) {
    SCOPED_TRACE(broken);
    const auto t = Transcript::from(transcript_row(broken, broken));
    EXPECT_TRUE(t.words.empty());
    EXPECT_TRUE(t.speaker_hints.empty());
    EXPECT_EQ(t.text, "");
  }
  auto ended = transcript_row("[]");
  // Zero is a present end time, not a missing one.
  ended.ended_at_ms = 0;
  EXPECT_EQ(Transcript::from(ended).ended_at_ms, std::optional<std::int64_t>(0));
}

TEST(Conversions, DocumentMarkdown) {
  const std::string hello =
      R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Hello"}]}]})";
  const std::string spaced =
      "{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\",\"content\":[{\"type\":"
      "\"text\",\"text\":\"\u00a0x\u00a0\"}]}]}";
  struct Case {
    const char *name;
    std::string format;
    std::string body;
    std::string markdown;
  };
  // Only the exact name prosemirror_json is converted. Other names, including case or
  // leading-space variants, pass the body through untouched. A body that fails to parse keeps its
  // raw text, while JSON null converts to "". Converted output loses trailing white space but
  // keeps leading white space.
  const Case cases[] = {
      {"rich text, trailing line feed cut", "prosemirror_json", hello, "Hello"},
      {"leading white space kept, trailing cut", "prosemirror_json", spaced, "\u00a0x"},
      {"not JSON", "prosemirror_json", "two words", "two words"},
      {"trailing garbage", "prosemirror_json", hello + " x", hello + " x"},
      {"too deep", "prosemirror_json", std::string(128, '[') + std::string(128, ']'),
       std::string(128, '[') + std::string(128, ']')},
      {"byte order mark", "prosemirror_json", "\xEF\xBB\xBF" + hello, "\xEF\xBB\xBF" + hello},
      {"null goes to the conversion", "prosemirror_json", "null", ""},
      {"capitals are another format", "PROSEMIRROR_JSON", hello, hello},
      {"leading space is another format", " prosemirror_json", hello, hello},
      {"markdown unchanged", "markdown", "  word  ", "  word  "},
      {"empty format", "", " body\n", " body\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    db_app::SessionDocumentRow row{"d1",   "w",  "m1", "summary", "tpl", "Title", c.format, c.body,
                                   "hash", "{}", -4,   "cb",      "ub",  "c",     "u"};
    // Of the row, the Document keeps d1, summary, tpl, Title, -4, c and u as given, and the body
    // is replaced by the markdown.
    EXPECT_EQ(Document::from(row),
              (Document{"d1", "summary", "tpl", "Title", c.markdown, -4, "c", "u"}));
  }
}

TEST(Conversions, ActionItemAndParticipant) {
  db_app::SessionActionItemRow item{"a1", "w",    "m1",   "st", "sid", 4,
                                    "h1", "open", "text", "{}", "due", std::nullopt,
                                    "cb", "ub",   "{}",   "c",  "u"};
  EXPECT_EQ(ActionItem::from(item), (ActionItem{"a1", "h1", "open", "text", "due", std::nullopt}));
  // An empty completed_at stays an empty string; it does not become absent.
  item.completed_at = "";
  EXPECT_EQ(ActionItem::from(item), (ActionItem{"a1", "h1", "open", "text", "due", ""}));

  db_app::SessionParticipantRow person{"p1",  "w",   "o",  "m1",  "h1", "Ann", "a@x", "host",
                                       "src", "CTO", "o1", "Org", "{}", "c",   "u"};
  // Participant drops p1, w, o, m1, src, the metadata text and the last two strings.
  EXPECT_EQ(Participant::from(person),
            (Participant{"h1", "Ann", "a@x", "host", "CTO", "o1", "Org"}));
}

} // namespace
} // namespace ovrin::agent_access
