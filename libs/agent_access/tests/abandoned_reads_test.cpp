// A meeting load whose one read fails at once while its siblings face a lot
// of rows: the siblings are stopped and their connections come back, so that
// further loads fail just as fast and other requests find the pool free.

#include "ovrin/agent_access/meeting_list.hpp"
#include "ovrin/agent_access/meeting_load.hpp"
#include "ovrin/agent_access/stored_export.hpp"

#include "support/fixture_db.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace ovrin::agent_access {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One meeting with 1.5 million participants and 500 000 action items, in a
// database whose table `dropped` is missing.
void build_crowded_meeting(test::FixtureDb &fixture, std::string_view dropped) {
  fixture.meeting("crowded");
  fixture.exec(R"(
    BEGIN;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500000)
    INSERT INTO session_participants (id, session_id, display_name, source, created_at)
    SELECT 'p' || i, 'crowded', 'P', 'calendar', 'c' FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500000)
    INSERT INTO action_items (id, session_id, source_order, created_at)
    SELECT 'a' || i, 'crowded', i % 7, 'c' FROM n;
    COMMIT;
  )");
  fixture.drop_table(dropped);
}

// The fixture's database, opened once its arranging connection is closed.
std::expected<db_core::Db, db_core::Error> open_closed(test::FixtureDb &fixture) {
  fixture.close();
  return db_core::Db::connect_local_read_only(fixture.path());
}

// Runs `load`, which must fail with `error` within half a second.
template <typename Load> void expect_quick_failure(const Load &load, const std::string &error) {
  const auto started = Clock::now();
  const auto result = load();
  EXPECT_LT(Clock::now() - started, 500ms);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), error);
}

// A meeting list right after abandoned reads finds the pool free at once.
void expect_list_at_once(const db_core::Db &db) {
  const auto started = Clock::now();
  const auto page = list_meetings(db, ListMeetingsInput{});
  EXPECT_LT(Clock::now() - started, 500ms);
  ASSERT_TRUE(page.has_value()) << page.error().message();
  ASSERT_EQ(page->meetings.size(), 1U);
  EXPECT_EQ(page->meetings[0].id, "crowded");
}

TEST(AbandonedReads, AFailedMeetingLoadStopsItsSiblingsAndFreesTheirConnections) {
  test::TempDir dir;
  test::FixtureDb fixture(dir.file("app.db"));
  build_crowded_meeting(fixture, "session_documents");
  auto db = open_closed(fixture);
  ASSERT_TRUE(db.has_value()) << db.error().message();

  // Each load occupies five of the ten connections; loads whose siblings ran
  // on would wait for connections from the third one on.
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    // The first failure, never a stopped sibling's interruption.
    expect_quick_failure([&] { return get_meeting(*db, GetMeetingInput{"crowded"}); },
                         "load meeting failed: error returned from database: (code: 1) no such "
                         "table: session_documents");
  }
  expect_list_at_once(*db);
}

TEST(AbandonedReads, AFailedTranscriptReadEndsTheExportAndStopsTheMeetingLoad) {
  test::TempDir dir;
  test::FixtureDb fixture(dir.file("app.db"));
  build_crowded_meeting(fixture, "transcripts");
  auto db = open_closed(fixture);
  ASSERT_TRUE(db.has_value()) << db.error().message();

  const std::string error = "load transcript failed: error returned from database: (code: 1) "
                            "no such table: transcripts";
  // An export occupies six connections; exports whose meeting loads ran on
  // would wait for connections from the second one on.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    for (const auto words : {StoredWords::keep, StoredWords::text_only}) {
      expect_quick_failure([&] { return get_stored_meeting_export(*db, "crowded", words); }, error);
    }
    expect_quick_failure([&] { return get_meeting_export(*db, "crowded"); }, error);
  }
  expect_list_at_once(*db);
}

TEST(AbandonedReads, AMissingMeetingWhoseTranscriptReadFailsFirstIsThatFailure) {
  // Every read of the meeting load goes through `sessions`, here a view that
  // counts to three million before it gives a row, so the load of any id
  // takes about half a second; the transcript read fails when it is prepared.
  test::TempDir dir;
  test::FixtureDb fixture(dir.file("app.db"));
  fixture.meeting("m1");
  fixture.exec(R"(
    ALTER TABLE sessions RENAME TO stored_sessions;
    CREATE VIEW sessions AS SELECT session.* FROM
      (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000000)
       SELECT max(i) AS counted FROM n) AS slow
      CROSS JOIN stored_sessions AS session WHERE slow.counted > 0;
  )");
  fixture.drop_table("transcripts");
  auto db = open_closed(fixture);
  ASSERT_TRUE(db.has_value()) << db.error().message();
  const std::string error = "load transcript failed: error returned from database: (code: 1) "
                            "no such table: transcripts";
  for (const auto words : {StoredWords::keep, StoredWords::text_only}) {
    const auto stored = get_stored_meeting_export(*db, "nope", words);
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error().message(), error);
  }
  const auto record = get_meeting_export(*db, "nope");
  ASSERT_FALSE(record.has_value());
  EXPECT_EQ(record.error().message(), error);
  // The meeting load alone still finds no meeting.
  EXPECT_EQ(get_meeting(*db, GetMeetingInput{"nope"}).error().message(),
            "meeting 'nope' not found");
}

} // namespace
} // namespace ovrin::agent_access
