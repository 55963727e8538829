/*
 * Checks the Markdown rendering of meetings and exports, the push_section helper, and the copies
 * made by without_automatic_title. Each rendering case starts from base(), applies one change, and
 * compares the whole Markdown text. Across the cases, a rendering is a title heading, then an ID
 * and Date list, then optional Notes, summary and Action items sections joined by blank lines.
 * Blank sections are left out, and whitespace is removed from the end of the text.
 */
#include "ovrin/agent_access/markdown.hpp"
#include "ovrin/agent_access/records.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ovrin::agent_access {
namespace {

// Only id, title and dates are set, so each optional section stays absent unless a case adds it.
Meeting base() {
  Meeting m;
  m.id = "m1";
  m.title = "Weekly sync";
  m.created_at = "2024-01-01";
  m.started_at = "2024-01-02";
  return m;
}

Document doc(std::string title, std::string markdown) {
  Document d;
  d.title = std::move(title);
  d.markdown = std::move(markdown);
  return d;
}

Participant person(std::string name) {
  Participant p;
  p.display_name = std::move(name);
  return p;
}

ActionItem item(std::string status, std::string text) {
  ActionItem a;
  a.status = std::move(status);
  a.text = std::move(text);
  return a;
}

TEST(MeetingMarkdown, Renderings) {
  struct Case {
    const char *name;
    std::function<void(Meeting &)> change;
    std::string markdown;
  };
  // The blank title is spaces around U+3000, so trimming recognises Unicode whitespace and the
  // title falls back to "Untitled meeting". An empty started_at falls back to created_at, but a
  // started_at of spaces is used instead of created_at; its spaces vanish only because the end of
  // the text is trimmed.
  const Case cases[] = {
      {"bare meeting, trimmed title", [](Meeting &m) { m.title = "  Weekly sync  "; },
       "# Weekly sync\n\n- ID: `m1`\n- Date: 2024-01-02"},
      {"blank title", [](Meeting &m) { m.title = " \u3000 "; },
       "# Untitled meeting\n\n- ID: `m1`\n- Date: 2024-01-02"},
      {"date from created_at", [](Meeting &m) { m.started_at = ""; },
       "# Weekly sync\n\n- ID: `m1`\n- Date: 2024-01-01"},
      {"spaces in started_at kept", [](Meeting &m) { m.started_at = "  "; },
       "# Weekly sync\n\n- ID: `m1`\n- Date:"},
      {"no dates at end",
       [](Meeting &m) {
         m.started_at = "";
         m.created_at = "";
       },
       "# Weekly sync\n\n- ID: `m1`\n- Date:"},
      {"no dates before series",
       [](Meeting &m) {
         m.started_at = "";
         m.created_at = "";
         // The space after "Date:" survives when the Series line follows, and the one-space series
         // id is shown in backticks untrimmed.
         m.series_id = " ";
       },
       "# Weekly sync\n\n- ID: `m1`\n- Date: \n- Series: ` `"},
      {"participants",
       [](Meeting &m) {
         // Blank names are dropped and the rest are trimmed and joined with ", "; with no names
         // left the line is omitted, as the next case shows.
         m.participants = {person("Ann"), person("  "), person(" Bob ")};
       },
       "# Weekly sync\n\n- ID: `m1`\n- Date: 2024-01-02\n- Participants: Ann, Bob"},
      {"only blank participants",
       [](Meeting &m) {
         m.participants = {person(""), person("\t")};
       },
       "# Weekly sync\n\n- ID: `m1`\n- Date: 2024-01-02"},
      {"blank note", [](Meeting &m) { m.note = doc("", " \n "); },
       "# Weekly sync\n\n- ID: `m1`\n- Date: 2024-01-02"},
      {"note trimmed", [](Meeting &m) { m.note = doc("ignored", " word "); },
       "# Weekly sync\n\n- ID: `m1`\n- Date: 2024-01-02\n\n## Notes\n\nword"},
      {"summaries",
       [](Meeting &m) {
         // A summary heading is its trimmed title, or "Summary" when the title is empty. Bodies
         // are trimmed, and a blank body drops its whole section. The note's own title is ignored
         // in favour of "Notes".
         m.summaries = {doc("", "one"), doc(" Recap ", "two\n"), doc("Recap", " "),
                        doc("Recap", "three")};
       },
       "# Weekly sync\n\n- ID: `m1`\n- Date: 2024-01-02\n\n## Summary\n\none\n\n## Recap\n\ntwo"
       "\n\n## Recap\n\nthree"},
      {"action items",
       [](Meeting &m) {
         // Only the exact statuses done and completed check the box, so Completed stays unchecked.
         // Item text is not trimmed: "a " keeps its space, and only the spaces at the very end of
         // the text go.
         m.action_items = {item("done", "a "), item("completed", "b"), item("Completed", "c"),
                           item("open", "d  ")};
       },
       "# Weekly sync\n\n- ID: `m1`\n- Date: 2024-01-02\n\n## Action items\n\n- [x] a \n- [x] b\n"
       "- [ ] c\n- [ ] d"},
      {"empty action texts",
       [](Meeting &m) {
         // Empty texts still produce their list lines.
         m.action_items = {item("", ""), item("done", "")};
       },
       "# Weekly sync\n\n- ID: `m1`\n- Date: 2024-01-02\n\n## Action items\n\n- [ ] \n- [x]"},
      {"all sections in order",
       [](Meeting &m) {
         // Section order: Series and Participants lines after Date, then Notes, summaries and
         // Action items.
         m.series_id = "s1";
         m.participants = {person("Ann")};
         m.note = doc("", "n");
         m.summaries = {doc("S", "s")};
         m.action_items = {item("x", "t")};
       },
       "# Weekly sync\n\n- ID: `m1`\n- Date: 2024-01-02\n- Series: `s1`\n- Participants: Ann\n\n"
       "## Notes\n\nn\n\n## S\n\ns\n\n## Action items\n\n- [ ] t"},
      {"nothing escaped",
       [](Meeting &m) {
         // Values go in verbatim: Markdown syntax, backticks and newlines are not escaped.
         m.title = "#1\nline";
         m.id = "a`b";
         m.participants = {person("A\nB")};
       },
       "# #1\nline\n\n- ID: `a`b`\n- Date: 2024-01-02\n- Participants: A\nB"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto m = base();
    c.change(m);
    EXPECT_EQ(m.to_markdown(), c.markdown);
  }
}

TEST(MeetingMarkdown, Export) {
  Transcript a;
  // Transcripts share one Transcript section, each trimmed and separated by a blank line. Blank
  // ones are skipped, and with none left, or none given, the section is omitted.
  a.text = " a ";
  Transcript blank;
  blank.text = " \n";
  Transcript b;
  b.text = "b";
  const std::string meeting = "# Weekly sync\n\n- ID: `m1`\n- Date: 2024-01-02";
  EXPECT_EQ((MeetingExport{base(), {blank, blank}}).to_markdown(), meeting);
  EXPECT_EQ((MeetingExport{base(), {}}).to_markdown(), meeting);
  EXPECT_EQ((MeetingExport{base(), {a, blank, b}}).to_markdown(),
            meeting + "\n\n## Transcript\n\na\n\nb");
}

TEST(MeetingMarkdown, PushSection) {
  std::vector<std::string> blocks;
  // U+2003 counts as whitespace, so a body of it alone is blank and nothing is pushed.
  push_section(blocks, " H ", "\u2003");
  EXPECT_TRUE(blocks.empty());
  // The heading is used verbatim after "## ", giving two spaces, while the body loses its newline,
  // spaces and trailing U+00A0.
  push_section(blocks, " H ", "\n body \u00a0");
  ASSERT_EQ(blocks.size(), 1U);
  EXPECT_EQ(blocks[0], "##  H \n\nbody");
}

TEST(MeetingMarkdown, WithoutAutomaticTitle) {
  auto m = base();
  m.title_is_default = true;
  // The copy loses its title only when title_is_default is set; the flag and the other fields
  // stay, so the rendering falls back to "Untitled meeting".
  const auto blanked = Meeting::without_automatic_title(m);
  EXPECT_EQ(blanked.title, "");
  EXPECT_TRUE(blanked.title_is_default);
  EXPECT_EQ(blanked.to_markdown(), "# Untitled meeting\n\n- ID: `m1`\n- Date: 2024-01-02");
  auto expected = m;
  expected.title = "";
  EXPECT_EQ(blanked, expected);

  m.title_is_default = false;
  EXPECT_EQ(Meeting::without_automatic_title(m), m);

  // MeetingListItem follows the same rule.
  MeetingListItem listed{"m1", "Auto", true, "k", "s", "c", "u", "st", "en", "se"};
  EXPECT_EQ(MeetingListItem::without_automatic_title(listed),
            (MeetingListItem{"m1", "", true, "k", "s", "c", "u", "st", "en", "se"}));
  listed.title_is_default = false;
  EXPECT_EQ(MeetingListItem::without_automatic_title(listed), listed);
}

} // namespace
} // namespace ovrin::agent_access
