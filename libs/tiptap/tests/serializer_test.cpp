/*
 * Runs tiptap documents through the full conversion and compares the exact Markdown text. The
 * tables cover block forms, list markers, escaping and inline forms. A failed conversion produces
 * text beginning with "error: ", so it fails the comparison like any other mismatch.
 */
#include "tiptap_builders.hpp"

#include <gtest/gtest.h>

namespace ovrin::tiptap::testing {
namespace {

// One table row: a named tiptap document and the exact Markdown it must produce, including the
// final line ending.
struct Case {
  const char *name;
  json document;
  std::string expected;
};

void check(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    // Tags any failing expectation with the row's name, so one table can hold many documents.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(markdown(c.document), c.expected);
  }
}

// Hard breaks are written as a backslash and a line ending. Inside a heading they become spaces,
// and a leading one vanishes. Heading text that starts with a space or tab, or holds a line
// ending, is written as a character reference such as "&#x20;". The fence is four backticks when
// the content holds three.
TEST(Serializer, BlockForms) {
  check({
      {"paragraphs separated by a blank line", doc({line("a"), line("b")}), "a\n\nb\n"},
      {"hard break", doc({para({text("a"), hard_break(), text("b")})}), "a\\\nb\n"},
      {"breaks in a heading become spaces",
       doc({heading(2, {text("a"), hard_break(), text("b "), hard_break(), text("c")})}),
       "## a b c\n"},
      {"break first in a heading", doc({heading(1, {hard_break(), text("a")})}), "# a\n"},
      {"heading content starting with a space or tab",
       doc({heading(1, {text(" a")}), heading(1, {text("\tb")})}), "# &#x20;a\n\n# &#x9;b\n"},
      {"line ending in a heading", doc({heading(1, {text("a\nb")})}), "# a&#xA;b\n"},
      {"closing number signs escaped", doc({heading(1, {text("C#")})}), "# C#\n"},
      {"thematic break", doc({line("a"), rule(), line("b")}), "a\n\n***\n\nb\n"},
      {"block quote", doc({quote({line("q1"), line("q2")})}), "> q1\n>\n> q2\n"},
      {"nested block quote", doc({quote({quote({line("a")}), line("b")})}), "> > a\n>\n> b\n"},
      {"code block with language", doc({code_block("let a;\nlet b;", "js")}),
       "```js\nlet a;\nlet b;\n```\n"},
      {"fence longer than the backticks inside", doc({code_block("``` x")}), "````\n``` x\n````\n"},
      {"empty code block", doc({code_block("")}), "```\n```\n"},
      {"language with space and backtick", doc({code_block("x", "a b`c")}),
       "```a&#x20;b&#x60;c\nx\n```\n"},
      {"code block in a list item", doc({bullets({item({line("a"), code_block("x\n\ny")})})}),
       "- a\n  ```\n  x\n\n  y\n  ```\n"},
  });
}

// Continuation lines are indented by the width of their own item's marker. "9. " is three
// characters and "10. " is four, so "b" gets three spaces and "d" gets four. Adjacent lists of one
// kind switch between "-" and "*", or between "." and ")". A paragraph between them, or a change
// of kind, resets to "-" or ".".
TEST(Serializer, Lists) {
  // In the last case the innermost list takes "*". With "-", its bare marker would make the first
  // line "- - -", which reads as a thematic break.
  check({
      {"tight items", doc({bullets({item({line("a")}), item({line("b")})})}), "- a\n- b\n"},
      {"two paragraphs in an item",
       doc({bullets({item({line("a"), line("b")}), item({line("c")})})}), "- a\n\n  b\n- c\n"},
      {"nested list", doc({bullets({item({line("a"), bullets({item({line("b")})})})})}),
       "- a\n  - b\n"},
      {"continuation indented by the marker width",
       doc({ordered(9, {item({line("a"), line("b")}), item({line("c"), line("d")})})}),
       "9. a\n\n   b\n10. c\n\n    d\n"},
      {"empty items are bare markers", doc({bullets({item({})}), ordered({item({}), item({})})}),
       "-\n\n1.\n2.\n"},
      {"adjacent lists alternate markers",
       doc({bullets({item({line("a")})}), bullets({item({line("b")})}),
            bullets({item({line("c")})}), ordered({item({line("d")})}),
            ordered({item({line("e")})})}),
       "- a\n\n* b\n\n- c\n\n1. d\n\n1) e\n"},
      {"lists apart keep their marker",
       doc({bullets({item({line("a")})}), line("p"), bullets({item({line("b")})})}),
       "- a\n\np\n\n- b\n"},
      {"bullet and ordered lists do not alternate",
       doc({bullets({item({line("a")})}), ordered({item({line("b")})}),
            bullets({item({line("c")})})}),
       "- a\n\n1. b\n\n- c\n"},
      {"adjacent lists nested in an item",
       doc({bullets(
           {item({line("a"), bullets({item({line("b")})}), bullets({item({line("c")})})})})}),
       "- a\n  - b\n  * c\n"},
      {"empty first item of a first nested list",
       doc({bullets({item({bullets({item({bullets({item({}), item({line("x")})})})})})})}),
       "- - *\n    * x\n"},
  });
}

// A root with a direct phrasing child writes all its children in one run;
// list markers still alternate only between lists that follow each other.
TEST(Serializer, ListsInARootWrittenAsOneLine) {
  // One image value, reused as the phrasing child that puts a root into the single-run form. With
  // only a src it writes as "![](u)".
  const json u = image(json{{"src", "u"}});
  // Alternation follows adjacency even without line breaks. Three touching lists give "-", "*",
  // "-". A paragraph between two lists, though no blank line separates them, lets the second start
  // again at "-" or "1.". A task list counts as a bullet list: after one it takes "*", and the
  // list after it switches back.
  check({
      {"paragraph, image, list", doc({line("p"), u, bullets({item({line("a")})})}), "p![](u)- a\n"},
      {"lists apart",
       doc({text("x"), bullets({item({line("a")})}), line("p"), bullets({item({line("b")})})}),
       "x- ap- b\n"},
      {"three adjacent lists",
       doc({text("x"), bullets({item({line("a")})}), bullets({item({line("b")})}),
            bullets({item({line("c")})})}),
       "x- a* b- c\n"},
      {"ordered lists apart",
       doc({u, ordered({item({line("a")})}), line("p"), ordered({item({line("b")})})}),
       "![](u)1. ap1. b\n"},
      {"three adjacent ordered lists",
       doc({text("x"), ordered({item({line("a")})}), ordered(3, {item({line("b")})}),
            ordered({item({line("c")})})}),
       "x1. a3) b1. c\n"},
      {"task list after a paragraph",
       doc({text("x"), line("p"), tasks({task(true, {line("a")}), task(false, {line("b")})}),
            bullets({item({line("c")})})}),
       "xp- [x] a\n- [ ] b* c\n"},
      {"task list after a list",
       doc({text("x"), bullets({item({line("c")})}),
            tasks({task(true, {line("a")}), task(false, {line("b")})}),
            bullets({item({line("d")})})}),
       "x- c* [x] a\n* [ ] b- d\n"},
  });
}

// Children that write nothing (empty texts, breaks that vanish in a heading)
// do not hide the text around them from the escaping of their neighbours.
TEST(Serializer, EscapingLooksThroughEmptySiblings) {
  // An empty text between a hard break and " x" still lets the space be written as "&#x20;". The
  // same holds for an empty text before the first text of an item. In a heading, a break that
  // follows a vanished break also vanishes, while one that follows real text becomes a space.
  check({
      {"space starting an item", doc({bullets({item({para({text(" contract")})})})}),
       "- &#x20;contract\n"},
      {"space starting an item after an empty text",
       doc({bullets({item({para({text(""), text(" contract")})})})}), "- &#x20;contract\n"},
      {"space after a break and an empty text in an item",
       doc({bullets({item({para({text("a"), hard_break(), text(""), text(" x")})})})}),
       "- a\\\n  &#x20;x\n"},
      {"space after a break and an empty text in a quote",
       doc({quote({para({text("a"), hard_break(), text(""), text(" x")})})}), "> a\\\n> &#x20;x\n"},
      {"space ending a paragraph before an empty text", doc({para({text("a "), text("")})}),
       "a&#x20;\n"},
      {"backslash before an empty text and a tag",
       doc({para({text("a\\"), text(""), node("mention-user", {}, json{{"id", "1"}})})}),
       "a\\<mention data-id=\"1\" data-type=\"\" data-label=\"\"></mention>\n"},
      {"breaks after a vanished break in a heading",
       doc({heading(1, {hard_break(), hard_break(), text("a")}),
            heading(1, {text("a"), hard_break(), text(""), hard_break(), text("b")})}),
       "# a\n\n# a b\n"},
  });
}

// Code spans use a delimiter longer than any backtick run inside. They are padded with a space
// when the content starts with a backtick, or starts and ends with a space, but not when it is all
// spaces. For example, "``" becomes "` `` `". A line ending followed by a block start such as "# "
// or "- " becomes a space, with "\r\n" and a lone "\r" treated the same way.
TEST(Serializer, InlineForms) {
  // A link becomes "<url>" when its text is the url itself, or the address after "mailto:". A
  // space in the url, the url "x.y", a title or an extra bold mark each give an inline link
  // instead. Destinations that hold a space or are empty go in angle brackets. '&' in a url and
  // quotes in a title get a backslash.
  check({
      {"emphasis, strong, code",
       doc({para({text("a", {mark("italic")}), text(" "), text("b", {mark("bold")}), text(" "),
                  text("c", {mark("code")})})}),
       "*a* **b** `c`\n"},
      {"code spans with backticks",
       doc({para({text("a`b", {mark("code")}), text(" "), text("`a", {mark("code")}), text(" "),
                  text("``", {mark("code")}), text(" "), text(" a ", {mark("code")}), text(" "),
                  text("  ", {mark("code")})})}),
       "``a`b`` `` `a `` ` `` ` `  a  ` `  `\n"},
      {"line in a code span that would start a block",
       doc({para({text("a\n# b\nc", {mark("code")})})}), "`a # b\nc`\n"},
      {"line endings of every kind in a code span before block starts",
       doc({para({text("a\r\n# b\r\n- c\r\n1. d\n> e\r+ f", {mark("code")})})}),
       "`a # b - c 1. d > e + f`\n"},
      {"autolinks",
       doc({para({text("http://x.y", {link("http://x.y")}), text(" "),
                  text("a@b.c", {link("mailto:a@b.c")})})}),
       "<http://x.y> <a@b.c>\n"},
      {"links that are not autolinks",
       doc({para({text("site", {link("http://x.y")}), text(" "),
                  text("http://a b", {link("http://a b")}), text(" "), text("x.y", {link("x.y")}),
                  text(" "),
                  text("http://x.y", {mark("link", json{{"href", "http://x.y"}, {"title", "T"}})}),
                  text(" "), text("http://x.y", {link("http://x.y"), mark("bold")})})}),
       "[site](http://x.y) [http://a b](<http://a b>) [x.y](x.y) [http://x.y](http://x.y \"T\") "
       "[**http://x.y**](http://x.y)\n"},
      {"url and title escapes",
       doc({para({text("x", {mark("link", json{{"href", "a(b)&c"}, {"title", "say \"hi\""}})})})}),
       "[x](a(b)\\&c \"say \\\"hi\\\"\")\n"},
      {"empty url with a title",
       doc({para({text("x", {mark("link", json{{"href", ""}, {"title", "t"}})})})}),
       "[x](<> \"t\")\n"},
      {"images",
       doc({para({image(json{{"src", "i.png"}, {"alt", "[a]*b*"}, {"title", "t"}}),
                  image(json{{"src", "a b.png"}})})}),
       "![[a]*b*](i.png \"t\")![](<a b.png>)\n"},
      {"mention between texts",
       doc({para({text("hi "), node("mention-user", {}, json{{"id", "1"}, {"label", "Bo"}}),
                  text("!")})}),
       "hi <mention data-id=\"1\" data-type=\"\" data-label=\"Bo\"></mention>!\n"},
      {"block-level text joins the root into one line", doc({text("a"), line("b")}), "ab\n"},
  });
}

// The expected outputs keep "#", "-", "+", "1.", "*" and "_" bare even at the start of a line,
// matching strip_markdown_escapes, which drops backslashes before those characters. '&' before a
// word or number, '=' starting a line and a tilde fence keep their backslash, which that pass
// leaves alone. '&' followed by a space gets none.
TEST(Serializer, TextThatLooksLikeSyntax) {
  check({
      {"number sign", doc({line("#a")}), "#a\n"},
      {"dash", doc({line("- a")}), "- a\n"},
      {"plus", doc({line("+ a")}), "+ a\n"},
      {"number and dot", doc({line("1. a")}), "1. a\n"},
      {"asterisk", doc({line("* a")}), "* a\n"},
      {"underscores", doc({line("_a_")}), "_a_\n"},
      {"leading space", doc({line(" a")}), "&#x20;a\n"},
      {"leading tab", doc({line("\ta")}), "&#x9;a\n"},
      {"trailing space", doc({line("a ")}), "a&#x20;\n"},
      {"ampersand before a word", doc({line("a &b & c &#1;")}), "a \\&b & c \\&#1;\n"},
      {"brackets and angle brackets", doc({line("[a] <b> c > d")}), "[a] <b> c > d\n"},
      {"equals and tilde starting a line", doc({line("= ~ > a")}), "\\= ~ > a\n"},
      {"tilde fence", doc({line("~~~")}), "\\~~~\n"},
      {"backslashes", doc({line("C:\\dir \\* \\\\")}), "C:\\dir \\* \\\\\n"},
      {"backslash before a line ending", doc({line("a\\\nb")}), "a\\\nb\n"},
      {"line starting with syntax after a line ending", doc({line("a\n# b\n- c")}),
       "a\n# b\n- c\n"},
  });
}

} // namespace
} // namespace ovrin::tiptap::testing
