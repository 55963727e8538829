/*
 * Checks how to_ast reads loosely shaped tiptap JSON. It covers which roots count as content, and
 * how numeric attributes are read, clamped or wrapped. It also covers which nodes and marks are
 * dropped when out of place or unknown, and how mentions, code blocks and images take their
 * attributes. The last test inspects the mdast tree directly.
 */
#include "ovrin/tiptap/to_ast.hpp"

#include "tiptap_builders.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace ovrin::tiptap::testing {
namespace {

struct Case {
  const char *name;
  json document;
  std::string expected;
};

void check(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(markdown(c.document), c.expected);
  }
}

// Anything but an object whose "content" is an array gives empty output, including an array root.
// The root's own type and attrs are not checked.
TEST(ToAst, DocumentsWithoutContentAreEmpty) {
  check({
      {"array", json::array({line("a")}), ""},
      {"string", json("text"), ""},
      {"null", json(), ""},
      {"no content", json{{"type", "doc"}}, ""},
      {"content not an array", json{{"type", "doc"}, {"content", {{"type", "paragraph"}}}}, ""},
      {"empty content", doc({}), ""},
      {"own type and attrs ignored",
       json{{"type", 5}, {"attrs", "x"}, {"content", json::array({line("a")})}}, "a\n"},
  });
}

// Only whole numbers are read as levels. 2.0, text, -1 and a missing attr give level 1. 258 wraps
// to 258 − 256 = 2. Results are clamped to 1 through 6: 0 becomes 1, and 9 and 255 become 6.
TEST(ToAst, HeadingLevels) {
  check({
      {"level 2", doc({heading(2, {text("a")})}), "## a\n"},
      {"level 2.0", doc({heading(json::parse("2.0"), {text("a")})}), "# a\n"},
      {"level -1", doc({heading(-1, {text("a")})}), "# a\n"},
      {"level as text", doc({heading("2", {text("a")})}), "# a\n"},
      {"no attrs", doc({node("heading", {text("a")})}), "# a\n"},
      {"level 258 wraps to 2", doc({heading(258, {text("a")})}), "## a\n"},
      {"level 0 written as 1", doc({heading(0, {text("a")})}), "# a\n"},
      {"level 9 written as 6", doc({heading(9, {text("a")})}), "###### a\n"},
      {"level 255", doc({heading(255, {text("a")})}), "###### a\n"},
      {"empty heading", doc({heading(3, {})}), "###\n"},
  });
}

// Negative, fractional and missing starts give 1, and 0 stays 0. 4294967299 wraps to 4294967299 −
// 4294967296 = 3. Counting past the start does not wrap, so the list from 4294967295 numbers its
// second item 4294967296.
TEST(ToAst, OrderedListStart) {
  const Nodes two = {item({line("a")}), item({line("b")})};
  check({
      {"from 3", doc({ordered(3, two)}), "3. a\n4. b\n"},
      {"from 0", doc({ordered(0, two)}), "0. a\n1. b\n"},
      {"negative", doc({ordered(-1, two)}), "1. a\n2. b\n"},
      {"fraction", doc({ordered(json::parse("3.5"), two)}), "1. a\n2. b\n"},
      {"missing", doc({ordered(two)}), "1. a\n2. b\n"},
      {"wraps at 2^32", doc({ordered(json::parse("4294967299"), two)}), "3. a\n4. b\n"},
      {"largest start keeps counting", doc({ordered(json::parse("4294967295"), two)}),
       "4294967295. a\n4294967296. b\n"},
  });
}

// Bullet and ordered lists keep only listItem children, and task lists keep only taskItem ones. A
// checked value that is not a boolean gives no box.
TEST(ToAst, ListItemFilters) {
  check({
      {"task item in a bullet list",
       doc({bullets({item({line("a")}), task(true, {line("t")}), item({line("b")})})}),
       "- a\n- b\n"},
      {"list item in a task list", doc({tasks({task(true, {line("a")}), item({line("b")})})}),
       "- [x] a\n"},
      {"list item in an ordered list only", doc({ordered({task(false, {line("t")}), line("p")})}),
       ""},
      {"checked given as text", doc({tasks({task("true", {line("a")})})}), "- a\n"},
      {"checked missing", doc({tasks({task({line("a")})})}), "- a\n"},
  });
}

// Block nodes inside a paragraph vanish. Unknown types and nested docs vanish together with their
// content. Top-level list and task items are written with a "-" marker and no box.
TEST(ToAst, NodesOutOfPlace) {
  check({
      {"text directly in a list item keeps no marks",
       doc({bullets({item({text("a", {mark("bold")}), text("b")})})}), "- a\n  b\n"},
      {"block nodes inside a paragraph are left out",
       doc({para({text("a"), line("b"), bullets({item({line("c")})}), text("d")})}), "ad\n"},
      {"unknown and document nodes are left out with their content",
       doc({node("doc", {line("a")}), node("table", {line("b")}), line("c")}), "c\n"},
      {"nodes without a string type", doc({json{{"type", 1}}, json("x"), line("a")}), "a\n"},
      {"text without a string", doc({para({json{{"type", "text"}, {"text", 3}}, text("a")})}),
       "a\n"},
      {"block-level text and break",
       doc({json{{"type", "text"}, {"text", "a"}}, hard_break(), text("b")}), "a\\\nb\n"},
      {"list item outside a list", doc({item({line("a")}), task(true, {line("b")})}),
       "- a\n\n- b\n"},
  });
}

// Types with the "mention-" prefix become mention tags, but plain "mention" does not. Id, type and
// label go into the tag exactly as given. Missing or non-string values are written as empty.
TEST(ToAst, Mentions) {
  check({
      {"id and label, no type",
       doc({para({node("mention-user", {}, json{{"id", "u1"}, {"label", "Ann"}})})}),
       "<mention data-id=\"u1\" data-type=\"\" data-label=\"Ann\"></mention>\n"},
      {"values inserted as they are",
       doc({para({node("mention-", {}, json{{"id", "\"<x>"}, {"type", "p"}, {"label", 1}})})}),
       "<mention data-id=\"\"<x>\" data-type=\"p\" data-label=\"\"></mention>\n"},
      {"block-level mention without attrs", doc({json{{"type", "mention-date"}}}),
       "<mention data-id=\"\" data-type=\"\" data-label=\"\"></mention>\n"},
      {"plain mention type is left out",
       doc({para({text("a"), node("mention", {}, json{{"id", "u1"}})})}), "a\n"},
  });
}

// The code is the concatenation of every entry's "text" string, whatever the entry's type. A
// language that is not a string is ignored.
TEST(ToAst, CodeBlocks) {
  check({
      {"texts joined, other entries add nothing",
       doc({node("codeBlock", {text("a"), hard_break(), text("b")})}), "```\nab\n```\n"},
      {"text of any entry type",
       doc({node("codeBlock", {json{{"type", "other"}, {"text", "x"}}, json{{"text", "y"}}})}),
       "```\nxy\n```\n"},
      {"no content", doc({json{{"type", "codeBlock"}}}), "```\n```\n"},
      {"language", doc({code_block("x", "rust")}), "```rust\nx\n```\n"},
      {"language not text", doc({node("codeBlock", {text("x")}, json{{"language", 1}})}),
       "```\nx\n```\n"},
  });
}

// Marks nest in list order, with the first one outermost. Code takes effect only as the last
// recognised mark and is dropped otherwise. Unknown marks, or a marks value that is not an array,
// are skipped.
TEST(ToAst, Marks) {
  check({
      {"first mark outermost", doc({para({text("a", {mark("bold"), mark("italic")})})}),
       "***a***\n"},
      {"em and strong names", doc({para({text("a", {mark("strong"), mark("em")})})}), "***a***\n"},
      {"code as last mark", doc({para({text("a", {mark("bold"), mark("code")})})}), "**`a`**\n"},
      {"code before another mark", doc({para({text("a", {mark("code"), mark("bold")})})}),
       "**a**\n"},
      {"code followed by ignored marks",
       doc({para({text("a", {mark("code"), mark("underline"), json{{"type", 3}}})})}), "`a`\n"},
      {"link around code", doc({para({text("x", {link("http://u"), mark("code")})})}),
       "[`x`](http://u)\n"},
      {"code under a link", doc({para({text("x", {mark("code"), link("http://u")})})}),
       "[x](http://u)\n"},
      {"strike", doc({para({text("gone", {mark("strike")}), text(" kept")})}), "~~gone~~ kept\n"},
      {"strike with bold", doc({para({text("a", {mark("strike"), mark("bold")})})}), "~~**a**~~\n"},
      {"link without href", doc({para({text("a", {mark("link")})})}), "[a]()\n"},
      {"link title", doc({para({text("a", {mark("link", json{{"href", "u"}, {"title", "T"}})})})}),
       "[a](u \"T\")\n"},
      {"marks not an array",
       doc({para({json{{"type", "text"}, {"text", "a"}, {"marks", "bold"}}})}), "a\n"},
      {"unknown marks", doc({para({text("a", {mark("underline"), json("bold")})})}), "a\n"},
  });
}

// Attributes that are not strings count as absent. A block-level image after a paragraph joins it
// on one line.
TEST(ToAst, Images) {
  check({
      {"all attributes", doc({para({image(json{{"src", "i.png"}, {"alt", "A"}, {"title", "T"}})})}),
       "![A](i.png \"T\")\n"},
      {"no attrs", doc({json{{"type", "image"}}}), "![]()\n"},
      {"attributes of other types", doc({image(json{{"src", 1}, {"alt", true}, {"title", 2}})}),
       "![]()\n"},
      {"paragraph then block image on one line", doc({line("see"), image(json{{"src", "x.png"}})}),
       "see![](x.png)\n"},
  });
}

TEST(ToAst, TreeOfATaskItem) {
  // A task list becomes an unordered List without a start. Text placed directly in the task item
  // stays a direct Text child.
  const mdast::Root root = to_ast(doc({tasks({task(false, {text("a")})})}));
  ASSERT_EQ(root.children.size(), 1U);
  const auto &list = std::get<mdast::List>(root.children[0]);
  EXPECT_FALSE(list.ordered);
  EXPECT_FALSE(list.start.has_value());
  ASSERT_EQ(list.children.size(), 1U);
  const auto &task_item = std::get<mdast::ListItem>(list.children[0]);
  EXPECT_EQ(task_item.checked, std::optional<bool>(false));
  ASSERT_EQ(task_item.children.size(), 1U);
  EXPECT_EQ(std::get<mdast::Text>(task_item.children[0]).value, "a");
}

} // namespace
} // namespace ovrin::tiptap::testing
