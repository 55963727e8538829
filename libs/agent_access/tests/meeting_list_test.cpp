/*
 * Tests list_meetings and get_recurring_meeting_history against a FixtureDb database in a
 * temporary directory, opened read-only. summary() reduces each result to the page's ids plus its
 * pagination, so each case is one string comparison covering ordering, filtering, paging limits
 * and error messages. SetUp rebuilds the fixture for every test; the failure test builds its own
 * database and breaks it. The final test checks the offset addition that stops at the 32-bit
 * unsigned maximum.
 */
#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/meeting_list.hpp"

#include "paging.hpp"
#include "support/fixture_db.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

namespace ovrin::agent_access {
namespace {

using test::Columns;

// The ids of a page and its pagination, compact: "m3 m2 | 0 20 2 null null".
std::string summary(const std::expected<MeetingPage, Error> &page) {
  // An error becomes its message after "error ", so failure cases compare just like pages.
  if (!page) {
    return "error " + page.error().message();
  }
  std::string out;
  for (const auto &item : page->meetings) {
    out += item.id + " ";
  }
  // Going through the ordered JSON form prints an absent total or next_offset as null; an empty
  // page leaves out empty, so the summary starts with "| ".
  const auto p = to_json<nlohmann::ordered_json>(page->pagination);
  return fmt::format("{}| {} {} {} {} {}", out, p["offset"].dump(), p["limit"].dump(),
                     p["returned"].dump(), p["total"].dump(), p["next_offset"].dump());
}

class MeetingListTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Newest first by started_at, or created_at where started_at is empty.
    m_fixture.meeting("m1",
                      Columns{{"started_at", "2024-01-01T09:00:00Z"}, {"title", "Weekly Sync"}});
    // m2 has no started_at, so its created_at of 2024-01-03 makes it the newest listed meeting.
    m_fixture.meeting("m2", Columns{{"started_at", ""},
                                    {"created_at", "2024-01-03T09:00:00Z"},
                                    {"title", "Été planning"},
                                    {"series_id", "s1"}});
    m_fixture.meeting("m3", Columns{{"started_at", "2024-01-02T09:00:00Z"},
                                    {"title", "weekly SYNC"},
                                    {"series_id", "s1"},
                                    {"title_is_default", 1}});
    // m4 is the newest but has deleted_at set, so listings skip it and history reports it as not
    // found.
    m_fixture.meeting("m4", Columns{{"started_at", "2024-01-04T09:00:00Z"},
                                    {"deleted_at", "2024-02-01"},
                                    {"series_id", "s1"}});
    // m5's series id has a leading space and m6's is only spaces; neither matches the series
    // filter "s1" or "".
    m_fixture.meeting("m5", Columns{{"started_at", "2023-12-01T09:00:00Z"}, {"series_id", " s1"}});
    m_fixture.meeting("m6", Columns{{"started_at", "2023-11-01T09:00:00Z"}, {"series_id", "   "}});
    // m_db is optional because the Db can only be connected here, after the fixture rows are
    // written.
    auto db = db_core::Db::connect_local_read_only(m_fixture.path());
    ASSERT_TRUE(db.has_value()) << db.error().message();
    m_db.emplace(std::move(*db));
  }

  std::string list(ListMeetingsInput input) {
    return summary(list_meetings(*m_db, std::move(input)));
  }
  std::string history(GetRecurringMeetingHistoryInput input) {
    return summary(get_recurring_meeting_history(*m_db, std::move(input)));
  }

  // Members initialise in declaration order, so the directory exists before the fixture writes
  // app.db inside it, and is removed after the fixture.
  test::TempDir m_dir;
  test::FixtureDb m_fixture{m_dir.file("app.db")};
  std::optional<db_core::Db> m_db;
};

TEST_F(MeetingListTest, ListsPagesAndFilters) {
  struct Case {
    const char *name;
    ListMeetingsInput input;
    std::string expected;
  };
  // Limit 0 is raised to 1, limits above 200 are capped, and total stays null in lists.
  // next_offset appears when a row remains past the page: offset 2 with limit 2 returns m1 m5, m6
  // remains, so next_offset is 2 + 2 = 4. Offset 3 with limit 2 ends at m6 and gives null. The
  // query is trimmed and matched as a substring of title or id, folding case for ASCII letters
  // only. A series filter, even an empty one, must match the stored id exactly.
  const Case cases[] = {
      {"defaults, newest first, deleted left out", {}, "m2 m3 m1 m5 m6 | 0 20 5 null null"},
      {"limit 0 counts as 1", {std::nullopt, std::nullopt, 0U, std::nullopt}, "m2 | 0 1 1 null 1"},
      {"exact page left after offset",
       {std::nullopt, std::nullopt, 2U, 3U},
       "m5 m6 | 3 2 2 null null"},
      {"one more row gives next_offset",
       {std::nullopt, std::nullopt, 2U, 2U},
       "m1 m5 | 2 2 2 null 4"},
      {"offset past the end", {std::nullopt, std::nullopt, 5U, 40U}, "| 40 5 0 null null"},
      {"limit capped at 200",
       {std::nullopt, std::nullopt, 4294967295U, std::nullopt},
       "m2 m3 m1 m5 m6 | 0 200 5 null null"},
      {"ASCII case folding",
       {"  WEEKLY sync ", std::nullopt, std::nullopt, std::nullopt},
       "m3 m1 | 0 20 2 null null"},
      {"no folding beyond ASCII",
       {"été", std::nullopt, std::nullopt, std::nullopt},
       "| 0 20 0 null null"},
      {"exact non-ASCII",
       {"Été", std::nullopt, std::nullopt, std::nullopt},
       "m2 | 0 20 1 null null"},
      {"id substring", {"m5", std::nullopt, std::nullopt, std::nullopt}, "m5 | 0 20 1 null null"},
      {"blank query is no filter", {" \t ", std::nullopt, 1U, std::nullopt}, "m2 | 0 1 1 null 1"},
      {"series", {std::nullopt, "s1", std::nullopt, std::nullopt}, "m2 m3 | 0 20 2 null null"},
      {"empty series id filters",
       {std::nullopt, "", std::nullopt, std::nullopt},
       "m1 | 0 20 1 null null"},
      {"query and series", {"sync", "s1", std::nullopt, std::nullopt}, "m3 | 0 20 1 null null"},
      {"far offset",
       {std::nullopt, std::nullopt, std::nullopt, 4294967295U},
       "| 4294967295 20 0 null null"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(list(c.input), c.expected);
  }
}

TEST_F(MeetingListTest, ItemsKeepStoredFields) {
  // Query and series together select m3 alone; the generic form shows its stored columns
  // unchanged.
  const auto page = list_meetings(*m_db, ListMeetingsInput{"weekly sync", "s1", 1U, 0U});
  ASSERT_TRUE(page.has_value()) << page.error().message();
  EXPECT_EQ(
      to_json<nlohmann::json>(*page).dump(),
      R"({"meetings":[{"created_at":"2024-01-01T09:00:00Z","ended_at":"2024-01-01T09:30:00Z",)"
      R"("id":"m3","kind":"meeting","series_id":"s1","started_at":"2024-01-02T09:00:00Z",)"
      R"("status":"completed","title":"weekly SYNC","title_is_default":true,)"
      R"("updated_at":"2024-01-01T10:00:00Z"}],"pagination":{"limit":1,"next_offset":null,)"
      R"("offset":0,"returned":1,"total":null}})");
}

TEST_F(MeetingListTest, SeriesHistory) {
  struct Case {
    const char *name;
    GetRecurringMeetingHistoryInput input;
    std::string expected;
  };
  // History reads the meeting's series id, trims it, and pages that series like list_meetings, the
  // meeting itself included. m5's " s1" becomes s1, so m5 is missing from its own history. Without
  // a usable series, the page is empty and total is 0 rather than null, after the same limit
  // clamping. An unknown, deleted or untrimmed id is an error.
  const Case cases[] = {
      {"includes the meeting itself",
       {"m3", std::nullopt, std::nullopt},
       "m2 m3 | 0 20 2 null null"},
      {"pages like a list", {"m2", 1U, std::nullopt}, "m2 | 0 1 1 null 1"},
      {"stored series id with a blank is not its own history",
       {"m5", std::nullopt, std::nullopt},
       "m2 m3 | 0 20 2 null null"},
      {"no series: empty page with total 0", {"m1", 0U, 4000000000U}, "| 4000000000 1 0 0 null"},
      {"blank series: empty page", {"m6", 900U, std::nullopt}, "| 0 200 0 0 null"},
      {"unknown id", {"nope", std::nullopt, std::nullopt}, "error meeting 'nope' not found"},
      {"deleted meeting", {"m4", std::nullopt, std::nullopt}, "error meeting 'm4' not found"},
      {"id not trimmed", {" m3", std::nullopt, std::nullopt}, "error meeting ' m3' not found"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(history(c.input), c.expected);
  }
}

TEST(MeetingListFailures, ContextsOfFailedReads) {
  test::TempDir dir;
  test::FixtureDb fixture(dir.file("app.db"));
  // m2's title is stored as an integer, so decoding fails for the whole listing; the message names
  // the column after the operation's prefix.
  fixture.meeting("m1", Columns{{"series_id", "s1"}});
  fixture.meeting("m2", Columns{{"series_id", "s2"}, {"title", 5}});
  auto db = db_core::Db::connect_local_read_only(fixture.path());
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(summary(list_meetings(*db, {})),
            "error list meetings failed: error occurred while decoding column \"title\": "
            "mismatched types; value type text (SQL type TEXT) is not compatible with stored SQL "
            "type INTEGER");
  // Dropping sessions after the read-only connection is open makes the meeting lookup in history
  // fail with the database's own error.
  fixture.drop_table("sessions");
  EXPECT_EQ(summary(get_recurring_meeting_history(*db, {"m1", std::nullopt, std::nullopt})),
            "error load meeting failed: error returned from database: (code: 1) no such table: "
            "sessions");
}

TEST(Paging, SaturatingNextOffset) {
  // Offsets add up to the 32-bit unsigned maximum and stop there: 4294967290 + 5 lands exactly on
  // it, and larger sums clamp instead of wrapping.
  EXPECT_EQ(detail::saturating_offset(10, 5), 15U);
  EXPECT_EQ(detail::saturating_offset(4294967290U, 5), 4294967295U);
  EXPECT_EQ(detail::saturating_offset(4294967290U, 200), 4294967295U);
  EXPECT_EQ(detail::saturating_offset(4294967295U, 500), 4294967295U);
}

} // namespace
} // namespace ovrin::agent_access
