/*
 * Tests the meeting renderers: truncate counts UTF-8 characters rather than bytes and puts
 * k_ellipsis in the last allowed slot; render_list lays out a DATE, TITLE, ID table;
 * render_documents joins documents as markdown sections. Expected strings spell out the exact
 * padding, so any width change shows in every case.
 */
#include "commands/meetings/render.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovrin::commands::meetings {
namespace {

using agent_access::Document;
using agent_access::MeetingListItem;

// created_at has a default so that only the date-fallback case needs to set it.
MeetingListItem item(std::string id, std::string title, std::string started_at,
                     std::string created_at = "2024-01-01T09:00:00Z") {
  MeetingListItem m;
  m.id = std::move(id);
  m.title = std::move(title);
  m.started_at = std::move(started_at);
  m.created_at = std::move(created_at);
  return m;
}

const std::string k_ellipsis = "\xE2\x80\xA6";

TEST(TruncateTest, CountsCharacters) {
  struct Case {
    const char *name;
    std::string text;
    std::size_t max;
    std::string expected;
  };
  // A text longer than max keeps max - 1 characters plus the ellipsis, so max 1 gives the ellipsis
  // alone and six two-byte letters with max 5 keep four.
  const std::vector<Case> cases = {
      {"shorter", "abc", 5, "abc"},
      {"exactly the maximum", "abcde", 5, "abcde"},
      {"one longer", "abcdef", 5, "abcd" + k_ellipsis},
      {"maximum one", "ab", 1, k_ellipsis},
      {"accented letters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5,
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" + k_ellipsis},
      {"empty", "", 3, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(truncate(c.text, c.max), c.expected);
  }
}

TEST(RenderListTest, Tables) {
  const std::string title60(60, 't');
  struct Case {
    const char *name;
    std::vector<MeetingListItem> meetings;
    std::string expected;
  };
  // DATE is 24 wide plus a two-space gap, so a 25-character date keeps 23 and the ellipsis; an
  // empty date falls back to created_at but a space is kept. TITLE is as wide as the longest
  // title, at least 5 and at most 48, so a 60-character title keeps 47. An empty title prints
  // Untitled without widening the column, so it is cut to fit; a two-character title gets three
  // spaces of padding to width 5.
  const std::vector<Case> cases = {
      {"empty list", {}, "No meetings found."},
      {"short title: width 5",
       {item("m1", "Abc", "2024-03-01T10:00:00Z")},
       "DATE                      TITLE  ID\n"
       "2024-03-01T10:00:00Z      Abc    m1"},
      {"all titles empty: Untitled cut to Unti…",
       {item("m1", "", "2024-03-01"), item("m2", "", "2024-03-02")},
       "DATE                      TITLE  ID\n"
       "2024-03-01                Unti" +
           k_ellipsis +
           "  m1\n"
           "2024-03-02                Unti" +
           k_ellipsis + "  m2"},
      {"an empty title beside a title of 7 characters",
       {item("m1", "", "d"), item("m2", "Weekly!", "d")},
       "DATE                      TITLE    ID\n"
       "d                         Untitl" +
           k_ellipsis +
           "  m1\n"
           "d                         Weekly!  m2"},
      {"60-character titles: width 48",
       {item("m1", title60, "2024-03-01")},
       "DATE                      TITLE" + std::string(43, ' ') +
           "  ID\n"
           "2024-03-01                " +
           std::string(47, 't') + k_ellipsis + "  m1"},
      {"dates: empty falls back, a space stays, 24 whole, 25 cut",
       {item("a", "Title", "", "created"), item("b", "Title", " "),
        item("c", "Title", std::string(24, '4')), item("d", "Title", std::string(25, '5'))},
       "DATE                      TITLE  ID\n"
       "created                   Title  a\n"
       "                          Title  b\n" +
           std::string(24, '4') + "  Title  c\n" + std::string(23, '5') + k_ellipsis +
           "  Title  d"},
      {"non-ASCII titles count characters",
       {item("m1", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "d"),
        item("m2", "\xE4\xBC\x9A\xE8\xAD\xB0", "d")},
       "DATE                      TITLE  ID\n"
       "d                         \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9  m1\n"
       "d                         \xE4\xBC\x9A\xE8\xAD\xB0     m2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_list(c.meetings), c.expected);
  }
}

Document doc(std::string title, std::string markdown) {
  Document d;
  d.title = std::move(title);
  d.markdown = std::move(markdown);
  return d;
}

TEST(RenderDocumentsTest, Sections) {
  struct Case {
    const char *name;
    std::vector<Document> documents;
    std::string expected;
  };
  // A title blank after trimming reads Summary; titles and bodies are trimmed at both ends,
  // including the non-ASCII space after "word", while inner layout is kept; a blank body adds
  // nothing even with a title; sections are separated by one blank line.
  const std::vector<Case> cases = {
      {"none", {}, ""},
      {"blank title reads Summary, body trimmed",
       {doc(" \t", "\n  word \u3000\n")},
       "## Summary\n\nword"},
      {"blank body contributes nothing", {doc("Title", " \n\t"), doc("", "")}, ""},
      {"two sections, inner layout kept",
       {doc(" Notes ", "a\n\n  b\n"), doc("Blank", "   "), doc("Summary 2", "- x\n- y")},
       "## Notes\n\na\n\n  b\n\n## Summary 2\n\n- x\n- y"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_documents(c.documents), c.expected);
  }
}

} // namespace
} // namespace ovrin::commands::meetings
