// The demo database built from examples/demo.sql holds what the demo promises:
// a dozen live meetings, one recurring series, an automatic title, rich-text
// notes, a participant of a deleted person, and soft-deleted rows.
#include "ovrin/db_app/session_ops.hpp"

#include "ovrin/db_core/db.hpp"
#include "support/fixture_db.hpp"
#include "support/process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ovrin::db_app {
namespace {

// Waits for the result. A failure is recorded with its message, and T{} is returned so the
// remaining checks still run.
template <typename T> T value_of(DbFuture<T> future) {
  auto result = future.get();
  EXPECT_TRUE(result.has_value()) << result.error().message();
  return result ? std::move(*result) : T{};
}

TEST(DemoDatabase, BuildsAndReadsAsPromised) {
  test::TempDir dir;
  const auto path = dir.file("demo.db");
  // The script gets the caller's PATH, or a fixed one if PATH is unset.
  const char *env_path = std::getenv("PATH");
  const auto built =
      test::run_process({test::source_dir() / "scripts/build-demo-db",
                         {"build-demo-db", path.string()},
                         {{"PATH", env_path != nullptr ? env_path : "/usr/bin:/bin"}},
                         std::nullopt});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  // The build must succeed and write nothing to standard error. The exit check stops the test; the
  // stderr check does not.
  EXPECT_EQ(built.err, "");
  auto db = db_core::Db::connect_local_read_only(path);
  ASSERT_TRUE(db.has_value()) << db.error().message();
  const auto &pool = db->pool;

  // A limit of 100 is well above the 12 expected meetings, so paging does not cut the count.
  const auto meetings = value_of(list_sessions(pool, std::nullopt, std::nullopt, 100, 0));
  EXPECT_EQ(meetings.size(), 12U);
  std::size_t automatic = 0;
  for (const auto &meeting : meetings) {
    // ses-cancelled must not appear among the live meetings, and exactly one listed meeting has a
    // default title.
    EXPECT_NE(meeting.id, "ses-cancelled");
    automatic += meeting.title_is_default ? 1 : 0;
  }
  EXPECT_EQ(automatic, 1U);
  EXPECT_EQ(value_of(list_sessions(pool, std::nullopt, "series-weekly-sync", 100, 0)).size(), 4U);

  const auto note = value_of(get_session_note(pool, "ses-weekly-0324"));
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(note->body_format, "prosemirror_json");
  EXPECT_EQ(value_of(list_session_documents(pool, "ses-weekly-0324")).size(), 3U);
  EXPECT_EQ(value_of(list_session_action_items(pool, "ses-weekly-0324")).size(), 2U);

  // Participants come back in created_at then id order, so the indexes below always point at the
  // same people. The third one has a linked person id but an empty organization name.
  const auto participants = value_of(list_session_participants(pool, "ses-kickoff"));
  ASSERT_EQ(participants.size(), 4U);
  EXPECT_EQ(participants[2].human_id, "hum-linus");
  EXPECT_EQ(participants[2].display_name, "Linus (contractor)");
  EXPECT_EQ(participants[2].organization_name, "");
  EXPECT_EQ(participants[0].display_name, "Ada Lovelace");
  EXPECT_EQ(participants[0].organization_name, "Lighthouse Labs");

  const auto transcripts = value_of(list_session_transcripts(pool, "ses-customer"));
  ASSERT_EQ(transcripts.size(), 2U);
  EXPECT_TRUE(transcripts[0].words_json.starts_with(
      R"([{"text":"We","speaker":"Katherine Johnson","start_ms":0,"end_ms":461},)"));
  // The second transcript has no end time, which reads back as nullopt.
  EXPECT_EQ(transcripts[1].ended_at_ms, std::nullopt);
  EXPECT_EQ(value_of(list_session_transcripts(pool, "ses-retro")).size(), 1U);
}

} // namespace
} // namespace ovrin::db_app
