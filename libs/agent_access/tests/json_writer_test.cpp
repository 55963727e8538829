/*
 * Checks that append_json_string and append_generic_json produce exactly the text
 * nlohmann::json::dump() produces, and refuse exactly when dump() throws, as it does on ill-formed
 * UTF-8. Each comparison is between two std::optional<std::string>, where absent means refused, so
 * both the text and the refusal must agree. Fixed cases cover escaping and each kind of bad UTF-8.
 * Seeded random cases cover byte mixes and whole meetings in their key-sorted generic form.
 */
#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/json_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace ovrin::agent_access {
namespace {

// The JSON writer's compact text of `text` as a string, or absent when it
// refuses the text.
std::optional<std::string> writer_string(const std::string &text) {
  try {
    // Under its default strict handling, dump() throws on ill-formed UTF-8; any library exception
    // counts as a refusal.
    return nlohmann::json(text).dump();
  } catch (const nlohmann::json::exception &) {
    return std::nullopt;
  }
}

std::optional<std::string> written_string(const std::string &text) {
  // Seeding out with "x" lets the check below prove that append_json_string adds to the end rather
  // than replacing the contents; substr(1) then drops the seed.
  std::string out = "x";
  // On a false return, out is discarded, so partial output is never compared.
  if (!append_json_string(out, text)) {
    return std::nullopt;
  }
  EXPECT_EQ(out.front(), 'x') << "appends after what the string held";
  return out.substr(1);
}

TEST(JsonWriter, StringsAsTheJsonWriterWritesThem) {
  struct Case {
    const char *name;
    std::string text;
  };
  // Built byte by byte so NUL is included; a char-pointer constructor would stop at it.
  std::string every_ascii;
  for (int c = 0; c < 0x80; ++c) {
    every_ascii.push_back(static_cast<char>(c));
  }
  // Each case after the valid ones is one kind of ill-formed UTF-8: a stray continuation byte,
  // overlong forms, a UTF-16 surrogate, a code point above U+10FFFF, an invalid lead byte, and
  // sequences cut short by the end, by an ASCII byte or by a bad continuation.
  const Case cases[] = {
      {"empty", ""},
      {"every ASCII byte, NUL and DEL included", every_ascii},
      {"quotes, backslashes and slashes", R"(a"b\c/d\\"")"},
      {"escapes at both ends", "\n\tmiddle\r\x01"},
      {"two to four byte characters", "ü Встреча 日本語 😀 \u2028 \U0010FFFF"},
      {"lone continuation byte", "a\x80"},
      {"overlong two-byte form", "\xC0\xAF"},
      {"overlong three-byte form", "\xE0\x80\xAF"},
      {"surrogate", "\xED\xA0\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead byte past F4", "\xF5\x80\x80\x80"},
      {"truncated at the end", "ab\xE6\x97"},
      {"truncated before ASCII", "\xE6\x97z"},
      {"bad second continuation", "\xF0\x9F\x98z"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written_string(c.text), writer_string(c.text));
  }
}

TEST(JsonWriter, RandomBytesAsTheJsonWriterWritesThem) {
  // The fixed seed keeps the rounds reproducible, so the round number reported on failure
  // identifies the input.
  std::mt19937 rng(7);
  // Mostly bytes that matter to the escaping and to UTF-8 sequences.
  const std::string alphabet =
      std::string("a\"\\/\n\x01\x1f\x7f\x80\xbf\xc2\xdf\xe0\xed\xef\xf0\xf4"
                  "\x9f\x90\x8f\xa0",
                  21);
  // Counts the inputs that dump() refused; the two checks at the end require both refused and
  // accepted inputs among the 20000, so both paths were compared.
  int refused = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int i = 0; i < length; ++i) {
      text.push_back(
          alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)]);
    }
    const auto expected = writer_string(text);
    refused += expected ? 0 : 1;
    // ASSERT stops at the first mismatch, so one failing round is reported instead of thousands.
    ASSERT_EQ(written_string(text), expected) << "round " << round;
  }
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, 20000);
}

// Packs characters that need escapes, multibyte text, both int64_t extremes as sort_order, a
// default Participant, an empty-string completed_at beside an absent one, and an ESC byte into one
// meeting. All of it is valid UTF-8, so dump() accepts it.
Meeting odd_meeting() {
  Meeting m;
  m.id = "odd\"id\\";
  m.title = "Tab\tquote\" ünï 日本語 😀 \x01\x1f\x7f\b\f\r\n";
  m.title_is_default = true;
  m.kind = "";
  m.status = "done";
  m.created_at = "2024-01-01T10:00:00Z";
  m.series_id = "s/1";
  m.note = Document{
      "n1", "note", "t\"0", "", "# Notes\n\n- [x] done", std::numeric_limits<std::int64_t>::min(),
      "c",  "u"};
  m.summaries = {Document{"d1", "summary", "", "Recap", "- point",
                          std::numeric_limits<std::int64_t>::max(), "", ""},
                 Document{"d2", "summary", "t", "", "", 0, "", ""}};
  m.participants = {Participant{"h1", "Ann \"A\"", "ann@example.org", "host", "CTO\\", "o1", "Ö"},
                    Participant{}};
  m.action_items = {ActionItem{"a1", "h1", "open", "Do it\n", "2024-02-01", std::nullopt},
                    ActionItem{"a2", "", "done", "", "", std::string("")},
                    ActionItem{"a3", "", "completed", "\u2028", "", std::string("2024\x1b")}};
  return m;
}

// Appends the generic form to an empty string; a refusal gives absent.
std::optional<std::string> written_meeting(const Meeting &meeting) {
  std::string out;
  if (!append_generic_json(out, meeting)) {
    return std::nullopt;
  }
  return out;
}

// Reference text: the key-sorted nlohmann::json form, or absent when dump() throws.
std::optional<std::string> writer_meeting(const Meeting &meeting) {
  try {
    return to_json<nlohmann::json>(meeting).dump();
  } catch (const nlohmann::json::exception &) {
    return std::nullopt;
  }
}

TEST(JsonWriter, MeetingsAsTheirGenericFormWrites) {
  struct Case {
    const char *name;
    Meeting meeting;
  };
  // Each bad_ variant puts one ill-formed sequence in a different place: a top-level member, a
  // member of the last participant, the optional completed_at of the last action item, and
  // updated_at. updated_at sorts last among the meeting's keys, so the refusal must still happen
  // after everything else was written.
  Meeting no_note = odd_meeting();
  no_note.note.reset();
  Meeting bare;
  Meeting bad_title = odd_meeting();
  bad_title.title = "bad \xC0\xAF";
  Meeting bad_participant = odd_meeting();
  bad_participant.participants.back().role = "\xFF";
  Meeting bad_completion = odd_meeting();
  bad_completion.action_items.back().completed_at = "\xED\xA0\x80";
  Meeting bad_updated = odd_meeting();
  bad_updated.updated_at = "\x80";
  const Case cases[] = {
      {"unusual values everywhere", odd_meeting()},
      {"no note", no_note},
      {"every field empty", bare},
      {"title not UTF-8", bad_title},
      {"participant role not UTF-8", bad_participant},
      {"completion time not UTF-8", bad_completion},
      {"last member not UTF-8", bad_updated},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written_meeting(c.meeting), writer_meeting(c.meeting));
  }
}

TEST(JsonWriter, RandomMeetingsAsTheirGenericFormWrites) {
  // Seed 11 makes the 500 meetings repeatable.
  std::mt19937_64 rng(11);
  const auto text = [&] {
    // Every piece is valid UTF-8, so the reference never refuses; the ASSERT_TRUE below relies on
    // that.
    static const std::string pieces[] = {"",  "a", "Meeting", "\"", "\\", "\n",  "\x01",
                                         "ü", "😀", "日本",    "/",  " ",  "\x7f"};
    std::string out;
    const int count = std::uniform_int_distribution<int>(0, 4)(rng);
    for (int i = 0; i < count; ++i) {
      out += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(rng)];
    }
    return out;
  };
  const auto count = [&] { return std::uniform_int_distribution<int>(0, 3)(rng); };
  const auto document = [&] {
    // sort_order shifts a random 64-bit value right by 0 to 63 bits. The shift is arithmetic, so
    // values range from full width down to 0 or -1, covering small and large, positive and
    // negative numbers.
    return Document{
        text(), text(),
        text(), text(),
        text(), static_cast<std::int64_t>(rng()) >> std::uniform_int_distribution<int>(0, 63)(rng),
        text(), text()};
  };
  for (int round = 0; round < 500; ++round) {
    // Braced initializers evaluate left to right, so the order of random draws, and with it each
    // round's meeting, is the same on every compiler.
    Meeting m{text(), text(), rng() % 2 == 0, text(), text(),       text(), text(), text(),
              text(), text(), text(),         text(), std::nullopt, {},     {},     {}};
    if (rng() % 2 == 0) {
      m.note = document();
    }
    for (int i = count(); i > 0; --i) {
      m.summaries.push_back(document());
    }
    for (int i = count(); i > 0; --i) {
      m.participants.push_back(Participant{text(), text(), text(), text(), text(), text(), text()});
    }
    for (int i = count(); i > 0; --i) {
      m.action_items.push_back(
          ActionItem{text(), text(), text(), text(), text(),
                     rng() % 2 == 0 ? std::nullopt : std::optional<std::string>(text())});
    }
    const auto expected = writer_meeting(m);
    ASSERT_TRUE(expected.has_value());
    ASSERT_EQ(written_meeting(m), expected) << "round " << round;
  }
}

} // namespace
} // namespace ovrin::agent_access
