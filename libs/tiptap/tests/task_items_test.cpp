/*
 * Checks how task states become "[x] " or "[ ] " boxes at three levels: the full conversion,
 * collecting one entry per item in document order, and inserting boxes into already serialized
 * text. During insertion, verbatim ranges must move so they still cover the same code.
 */
#include "ovrin/tiptap/task_items.hpp"

#include "ovrin/tiptap/to_ast.hpp"

#include "tiptap_builders.hpp"

#include <gtest/gtest.h>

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

TEST(TaskCheckboxes, EachItemShowsItsState) {
  // A paragraph that already starts with "- " takes no state. A task item outside a list is
  // written with no box. Carriage returns are dropped only where a line feed follows them.
  check({
      {"checked, unchecked, none",
       doc({tasks({task(true, {line("a")}), task(false, {line("b")}), task({line("c")})})}),
       "- [x] a\n- [ ] b\n- c\n"},
      {"task list right after a bullet list",
       doc({bullets({item({line("a")})}),
            tasks({task(true, {line("b")}), task(false, {line("c")})})}),
       "- a\n\n* [x] b\n* [ ] c\n"},
      {"nested task list",
       doc({tasks(
           {task(true, {line("a"), tasks({task(false, {line("b")}), task(true, {line("c")})})}),
            task(false, {line("d")})})}),
       "- [x] a\n  - [ ] b\n  - [x] c\n- [ ] d\n"},
      {"ordered items in between",
       doc({tasks({task(true, {line("a"), ordered({item({line("o")}), item({line("p")})})}),
                   task(false, {line("b")})})}),
       "- [x] a\n  1. o\n  2. p\n- [ ] b\n"},
      {"paragraph starting with a dash takes no state",
       doc({line("- not an item"), tasks({task(true, {line("a")})})}),
       "- not an item\n\n- [x] a\n"},
      {"task item outside a list", doc({task(true, {line("a")})}), "- a\n"},
      {"carriage returns before line feeds dropped", doc({line("a\r\nb\rc")}), "a\nb\rc\n"},
  });
}

// Where matching serialized lines would give a state to the wrong line.
TEST(TaskCheckboxes, StatesStayWithTheirItems) {
  // For example, the bare "-" item before a task list gets no box while "a" still gets "[x]".
  // Fenced lines such as "- x" receive nothing.
  check({
      {"empty bullet item before a task list",
       doc({bullets({item({})}),
            tasks({task(true, {line("a")}), task(false, {line("b")}), task({line("c")})})}),
       "-\n\n* [x] a\n* [ ] b\n* c\n"},
      {"empty task items",
       doc({tasks({task(true, {}), task(false, {}), task({}), task(true, {line("d")})})}),
       "- [x]\n- [ ]\n-\n- [x] d\n"},
      {"task list in a block quote",
       doc({quote({tasks({task(true, {line("a")}), task(false, {line("b")})})}),
            tasks({task(false, {line("c")})})}),
       "> - [x] a\n> - [ ] b\n\n* [ ] c\n"},
      {"code lines that look like items",
       doc({code_block("- x\n* y\n1. z"),
            tasks({task(true, {line("a")}), task(false, {line("b")})})}),
       "```\n- x\n* y\n1. z\n```\n\n- [x] a\n- [ ] b\n"},
      {"task item starting with a nested task list",
       doc({tasks({task(true, {tasks({task(false, {line("x")})})}), task(true, {line("y")})})}),
       "- [x] - [ ] x\n- [x] y\n"},
  });
}

TEST(TaskCheckboxes, EntriesInDocumentOrder) {
  const mdast::Root root = to_ast(
      doc({tasks({task(true, {line("a"), quote({tasks({task(false, {line("b")})})})}), task({})}),
           line("p"), ordered({item({line("c")})}), item({tasks({task(true, {})})})}));
  TaskEntries entries;
  // Entries run depth first. The task inside the quote comes right after its parent item's entry,
  // and items without a boolean checked give std::nullopt.
  collect_task_items_recursive(root, entries);
  EXPECT_EQ(entries, (TaskEntries{true, false, std::nullopt, std::nullopt, true}));
}

TEST(TaskCheckboxes, InsertionMovesCodeRanges) {
  SerializedMarkdown serialized;
  serialized.text = "- a `c`\n  - `d`\n-\n1. e\n";
  // Offset 2 is "a" after "- ", and 12 is the code span after "  - ". Offset 17 is the line ending
  // right after the bare "-", and 21 is "e" after "1. ". The verbatim pairs are the two code
  // spans, half-open.
  serialized.item_starts = {{2, ItemMarker::with_content, ListKind::unordered},
                            {12, ItemMarker::with_content, ListKind::unordered},
                            {17, ItemMarker::bare, ListKind::unordered},
                            {21, ItemMarker::with_content, ListKind::ordered}};
  serialized.verbatim = {{4, 7}, {12, 15}};
  const TaskEntries entries = {true, false, true, true};
  // Inserting "[x] " at 2 moves the first span by 4, to {8, 11}. The second span follows two
  // insertions and moves by 8, to {20, 23}. The bare item gets " [x]" after its dash. The ordered
  // item stays unboxed even though its entry is true.
  const SerializedMarkdown boxed = insert_task_checkboxes(serialized, entries);
  EXPECT_EQ(boxed.text, "- [x] a `c`\n  - [ ] `d`\n- [x]\n1. e\n");
  ASSERT_EQ(boxed.verbatim.size(), 2U);
  EXPECT_EQ(
      boxed.text.substr(boxed.verbatim[0].begin, boxed.verbatim[0].end - boxed.verbatim[0].begin),
      "`c`");
  EXPECT_EQ(
      boxed.text.substr(boxed.verbatim[1].begin, boxed.verbatim[1].end - boxed.verbatim[1].begin),
      "`d`");
}

} // namespace
} // namespace ovrin::tiptap::testing
