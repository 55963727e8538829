// Runs that end on a failing joined read while sibling reads are still busy:
// every connection is closed before the process exits, so a WAL database
// keeps exactly its one file.
#include "support/fixture_db.hpp"
#include "support/process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace ovrin::test {
namespace {

// Adds `count` participants to the meeting `meeting`, so that reading them
// takes a while.
void add_participants(FixtureDb &db, const std::string &meeting, int count) {
  db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
          std::to_string(count) +
          ") INSERT INTO session_participants (id, session_id, display_name, source, created_at) "
          "SELECT 'p' || i, '" +
          meeting + "', 'P', 'calendar', 'c' FROM n;");
}

TEST(CleanEnd, FailingJoinedReadsLeaveAWalDatabaseWithItsOneFile) {
  TempDir dir;
  {
    FixtureDb db(dir.file("app.db"));
    // A meeting whose title is stored as a BLOB fails its meeting load at
    // once, while its participants read still has many rows to go.
    db.meeting("m1", Columns{{"title", Cell::blob("A")}});
    add_participants(db, "m1", 200000);
    // The doctor's probe fails on the missing table.
    db.drop_table("transcripts");
    db.exec("PRAGMA journal_mode = WAL;");
  }
  // Closing the last connection removed the -wal and -shm files.
  ASSERT_EQ(list_dir(dir.path()), std::vector<std::string>{"app.db"});
  const std::string db_path = dir.file("app.db").string();
  const auto run = [&](std::vector<std::string> argv) {
    return run_process({ovrin_bin(), std::move(argv), {{"HOME", dir.path().string()}}, dir.path()});
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto doctor = run({"ovrin", "--db-path", db_path, "doctor"});
    EXPECT_EQ(doctor.exit_code, 1);
    EXPECT_NE(doctor.out.find("\nIssue: schema check failed: error returned from database: "
                              "(code: 1) no such table: transcripts\n"),
              std::string::npos)
        << doctor.out;
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"app.db"});

    const auto get = run({"ovrin", "--db-path", db_path, "meetings", "get", "m1"});
    EXPECT_EQ(get.exit_code, 1);
    EXPECT_EQ(get.out, "");
    EXPECT_EQ(get.err, "error: load meeting failed: error occurred while decoding column "
                       "\"title\": mismatched types; value type text (SQL type TEXT) is not "
                       "compatible with stored SQL type BLOB\n");
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"app.db"});
  }
}

TEST(CleanEnd, AFailedTranscriptReadEndsTheExportAtOnce) {
  // The meeting load of this meeting takes many seconds; the transcript read
  // beside it fails at once, which ends the export and stops the load, so
  // that the process exits without waiting for it: as soon as a run that
  // reads a short list, give or take a second.
  TempDir dir;
  {
    FixtureDb db(dir.file("app.db"));
    db.meeting("crowded");
    add_participants(db, "crowded", 1500000);
    db.drop_table("transcripts");
  }
  const std::string db_path = dir.file("app.db").string();
  using Clock = std::chrono::steady_clock;
  const auto run = [&](std::vector<std::string> argv, Clock::duration *took = nullptr) {
    const auto started = Clock::now();
    auto result =
        run_process({ovrin_bin(), std::move(argv), {{"HOME", dir.path().string()}}, dir.path()});
    if (took != nullptr) {
      *took = Clock::now() - started;
    }
    return result;
  };
  // The floor: a run that reads one short statement, which is start-up and
  // exit (slow under the sanitizers). A meeting load left running would add
  // seconds.
  Clock::duration floor{};
  const auto list = run({"ovrin", "--db-path", db_path, "meetings", "list"}, &floor);
  EXPECT_EQ(list.exit_code, 0);
  for (const char *format : {"json", "markdown"}) {
    SCOPED_TRACE(format);
    Clock::duration took{};
    const auto exported =
        run({"ovrin", "--db-path", db_path, "meetings", "export", "crowded", "--format", format},
            &took);
    EXPECT_LT(took, floor + std::chrono::milliseconds(1000));
    EXPECT_EQ(exported.exit_code, 1);
    EXPECT_EQ(exported.out, "");
    EXPECT_EQ(exported.err, "error: load transcript failed: error returned from database: "
                            "(code: 1) no such table: transcripts\n");
  }
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"app.db"});
}

} // namespace
} // namespace ovrin::test
