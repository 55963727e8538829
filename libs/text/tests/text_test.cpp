/*
 * Table-driven checks of the trimming and UTF-8 helpers. Each case is named in SCOPED_TRACE, so a
 * failure reports which row broke.
 */
#include "ovrin/text/utf8.hpp"
#include "ovrin/text/whitespace.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ovrin::text {
namespace {

struct TrimCase {
  const char *name;
  std::string in;
  // Expected result of trim; end_only is the expected result of trim_end.
  std::string both;
  std::string end_only;
};

TEST(Whitespace, TrimsEveryWhiteSpaceCharacter) {
  // The last row shows the stop rule. trim_start halts at FF. trim_end removes the final space,
  // then finds that FF decodes to no character, so the leading space stays.
  const TrimCase cases[] = {
      {"empty", "", "", ""},
      {"ascii", " \t\n\v\f\rword \r\n", "word", " \t\n\v\f\rword"},
      {"nel and nbsp", "\u0085\u00A0a b\u00A0", "a b", "\u0085\u00A0a b"},
      {"ogham, en quad, hair space", "\u1680\u2000\u200Ax\u200A", "x", "\u1680\u2000\u200Ax"},
      {"line and paragraph separators", "\u2028y\u2029", "y", "\u2028y"},
      {"narrow nbsp, math space, ideographic", "\u202F\u205F\u3000z\u3000", "z",
       "\u202F\u205F\u3000z"},
      {"zero width space is no white space", "\u200Bq\u200B", "\u200Bq\u200B", "\u200Bq\u200B"},
      {"inner space kept", "  a  b  ", "a  b", "  a  b"},
      {"only spaces", " \u3000 ", "", ""},
      {"invalid bytes stop the trim", " \xFF ", "\xFF", " \xFF"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim(c.in), c.both);
    EXPECT_EQ(trim_end(c.in), c.end_only);
    // is_blank must agree with trim, since both come down to trimming from the start.
    EXPECT_EQ(is_blank(c.in), c.both.empty());
  }
}

struct Utf8Case {
  const char *name;
  std::string in;
  bool valid;
  // Checked only for invalid rows, as the loop below shows; valid rows leave 0 and nullopt.
  std::size_t valid_up_to;
  std::optional<std::size_t> error_len;
  std::string lossy;
};

TEST(Utf8, FindsTheFirstErrorAndReplacesMaximalSubparts) {
  // The lossy outputs show maximal subparts. The surrogate ED A0 80 fails at its second byte, so
  // ED, A0 and 80 each become one U+FFFD, three in all. F4 90 80 80 gives four the same way.
  const Utf8Case cases[] = {
      {"ascii", "abc", true, 0, std::nullopt, "abc"},
      {"multibyte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, 0, std::nullopt,
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone continuation",
       "a\x80"
       "b",
       false, 1, 1,
       "a\xEF\xBF\xBD"
       "b"},
      {"truncated at end", "ab\xE2\x82", false, 2, std::nullopt, "ab\xEF\xBF\xBD"},
      {"bad second byte", "\xE2(", false, 0, 1, "\xEF\xBF\xBD("},
      {"bad third byte", "\xE2\x82(", false, 0, 2, "\xEF\xBF\xBD("},
      {"surrogate", "\xED\xA0\x80", false, 0, 1, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong", "\xC0\xAF", false, 0, 1, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, 0, 1,
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto err = find_utf8_error(c.in);
    EXPECT_EQ(is_valid_utf8(c.in), c.valid);
    if (!c.valid) {
      ASSERT_TRUE(err.has_value());
      EXPECT_EQ(err->valid_up_to, c.valid_up_to);
      EXPECT_EQ(err->error_len, c.error_len);
    }
    EXPECT_EQ(to_utf8_lossy(c.in), c.lossy);
  }
}

TEST(Utf8, CountsAndCutsByCharacter) {
  // Six characters in nine bytes: h, C3 A9, l, l, o and the three-byte E2 80 A6. Asking for 60
  // characters returns the whole length.
  const std::string s = "h\xC3\xA9llo\xE2\x80\xA6";
  EXPECT_EQ(char_count(s), 6U);
  EXPECT_EQ(char_prefix_bytes(s, 2), 3U);
  EXPECT_EQ(char_prefix_bytes(s, 6), s.size());
  EXPECT_EQ(char_prefix_bytes(s, 60), s.size());
  std::string out;
  append_utf8(out, U'\U0001F600');
  append_utf8(out, U'\u00E9');
  EXPECT_EQ(out, "\xF0\x9F\x98\x80\xC3\xA9");
  std::size_t pos = 0;
  EXPECT_EQ(decode_at(out, pos), U'\U0001F600');
  EXPECT_EQ(decode_at(out, pos), U'\u00E9');
  EXPECT_EQ(pos, out.size());
}

} // namespace
} // namespace ovrin::text
