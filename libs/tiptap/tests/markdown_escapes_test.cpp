/*
 * Checks strip_markdown_escapes on plain strings, with and without verbatim ranges it must leave
 * untouched. It also checks, through the full conversion, that code blocks and code spans keep
 * their backslashes. Each table row names itself for SCOPED_TRACE.
 */
#include "ovrin/tiptap/markdown_escapes.hpp"

#include "tiptap_builders.hpp"

#include <gtest/gtest.h>

namespace ovrin::tiptap::testing {
namespace {

TEST(MarkdownEscapes, StripsBackslashesBeforeMarkdownPunctuation) {
  struct Case {
    const char *name;
    std::string in;
    std::string out;
  };
  // The cases show how backslashes pair up. In "\\\\*" the first backslash escapes the second, so
  // one backslash remains and the asterisk stays bare. In "\\a\\*" the backslash kept before a
  // letter does not consume the next pair, so "\\*" is still stripped.
  const Case cases[] = {
      {"asterisk", "a\\*b", "a*b"},
      {"letter", "a\\b", "a\\b"},
      {"every unescaped character", "\\!\\#\\(\\)\\*\\+\\-\\.\\<\\>\\[\\\\\\]\\_\\{\\|\\}\\`",
       "!#()*+-.<>[\\]_{|}`"},
      {"other punctuation keeps its backslash", "\\& \\~ \\= \\\" \\' \\: \\$",
       "\\& \\~ \\= \\\" \\' \\: \\$"},
      {"escaped backslash then asterisk", "\\\\*", "\\*"},
      {"escaped backslash before escaped asterisk", "\\\\\\*", "\\*"},
      {"backslash last", "a\\", "a\\"},
      {"backslash before a line ending", "a\\\nb", "a\\\nb"},
      {"character after a kept backslash is examined", "\\a\\*", "\\a*"},
      {"empty", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(strip_markdown_escapes(c.in), c.out);
  }
}

TEST(MarkdownEscapes, LeavesVerbatimRangesAlone) {
  const std::string text = "a\\* `\\*` b\\_ ```\n\\d+\\.\\d+\n``` \\#";
  // Ranges are half-open offsets. {4, 8} covers the four characters of the first code span, and
  // {13, 30} covers the seventeen characters of the fenced block, so only escapes outside them are
  // removed.
  const TextRange ranges[] = {{4, 8}, {13, 30}};
  EXPECT_EQ(strip_markdown_escapes(text, ranges), "a* `\\*` b_ ```\n\\d+\\.\\d+\n``` #");
}

TEST(MarkdownEscapes, CodeKeepsItsBackslashes) {
  struct Case {
    const char *name;
    json document;
    std::string expected;
  };
  const Case cases[] = {
      {"code block", doc({code_block("\\d+\\.\\d+ \\* \\\\", "regex")}),
       "```regex\n\\d+\\.\\d+ \\* \\\\\n```\n"},
      {"code span beside text", doc({para({text("C:\\*", {mark("code")}), text(" and \\* *")})}),
       "`C:\\*` and \\* *\n"},
      {"code block in a quoted list",
       doc({quote({bullets({item({line("*a*"), code_block("a\\_b")})})})}),
       "> - *a*\n>   ```\n>   a\\_b\n>   ```\n"},
      {"code span in a task item and heading",
       doc({tasks({task(true, {para({text("\\(x\\)", {mark("code")})})})}),
            heading(2, {text("\\[", {mark("code")}), text("[")})}),
       "- [x] `\\(x\\)`\n\n## `\\[`[\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(markdown(c.document), c.expected);
  }
}

} // namespace
} // namespace ovrin::tiptap::testing
