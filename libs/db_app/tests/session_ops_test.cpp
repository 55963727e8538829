/*
 * Tests the meeting read operations against small SQLite files that FixtureDb fills in a temporary
 * directory. Each test writes its rows through fixture() and then calls pool(), which opens the
 * library's read-only Db on the file the first time and reuses it afterwards. The operations
 * return a DbFuture. value_of waits on it and turns a failure into a non-fatal expectation, while
 * the error tests call get() themselves to compare messages. The cases cover soft-deleted and
 * missing meetings, exact id lookup, list search, filtering, ordering and paging, the row cap,
 * note choice, child ordering, participant name fallback, decode and prepare errors, an unchanged
 * file, and a locked file.
 */
#include "ovrin/db_app/session_ops.hpp"

#include "ovrin/db_core/db.hpp"
#include "support/fixture_db.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ovrin::db_app {
namespace {

using test::Cell;
using test::FixtureDb;
using test::TempDir;

// Collects ids in row order, so each comparison checks order as well as membership.
template <typename Rows> std::vector<std::string> ids(const Rows &rows) {
  std::vector<std::string> out;
  for (const auto &row : rows) {
    out.push_back(row.id);
  }
  return out;
}

using Ids = std::vector<std::string>;

// A temporary fixture database and the system's Db opened on it once the
// rows are in place.
class SessionOps : public ::testing::Test {
protected:
  // m_dir is declared before m_fixture, so the directory exists when the fixture file is created
  // in it. m_db is declared last, so it is destroyed first, before the fixture and then the
  // directory.
  SessionOps() : m_fixture(m_dir.file("app.db")) {}

  FixtureDb &fixture() { return m_fixture; }
  const std::filesystem::path &db_path() const { return m_fixture.path(); }

  // Opens the Db on the first call and keeps it. close_db drops it, so a later call opens a new
  // one.
  const db_core::Pool &pool() {
    if (!m_db) {
      auto db = db_core::Db::connect_local_read_only(m_fixture.path());
      EXPECT_TRUE(db.has_value()) << db.error().message();
      m_db.emplace(std::move(*db));
    }
    return m_db->pool;
  }

  void close_db() { m_db.reset(); }

  TempDir m_dir;

private:
  FixtureDb m_fixture;
  std::optional<db_core::Db> m_db;
};

// Waits for the result. On failure it records a non-fatal failure with the error message and
// returns T{}, so the test goes on with an empty value.
template <typename T> T value_of(DbFuture<T> future) {
  auto result = future.get();
  EXPECT_TRUE(result.has_value()) << result.error().message();
  return result ? std::move(*result) : T{};
}

TEST_F(SessionOps, DeletedOrMissingMeetingHasNoRows) {
  auto &db = fixture();
  // Child rows are added both for a soft-deleted meeting and for an id with no meeting row at all.
  // Every query must still come back empty, because each child head joins only live sessions.
  db.meeting("m-del", {{"deleted_at", "2024-02-01T00:00:00Z"}});
  for (const char *meeting : {"m-del", "m-missing"}) {
    db.document(std::string("note-") + meeting, meeting);
    db.participant(std::string("p-") + meeting, meeting);
    db.action_item(std::string("a-") + meeting, meeting);
    db.transcript(std::string("t-") + meeting, meeting);
  }
  for (const char *meeting : {"m-del", "m-missing"}) {
    SCOPED_TRACE(meeting);
    EXPECT_EQ(value_of(get_session(pool(), meeting)), std::nullopt);
    EXPECT_EQ(value_of(get_session_note(pool(), meeting)), std::nullopt);
    EXPECT_EQ(ids(value_of(list_session_documents(pool(), meeting))), Ids{});
    EXPECT_EQ(ids(value_of(list_session_participants(pool(), meeting))), Ids{});
    EXPECT_EQ(ids(value_of(list_session_action_items(pool(), meeting))), Ids{});
    EXPECT_EQ(ids(value_of(list_session_transcripts(pool(), meeting))), Ids{});
  }
}

TEST_F(SessionOps, GetSessionReadsTheWholeRowByExactId) {
  auto &db = fixture();
  db.meeting("m1", {{"title", "Kick-off"},
                    {"title_is_default", 1},
                    {"timezone", nullptr},
                    {"series_id", "s-1"},
                    {"metadata_json", "{\"a\":1}"}});
  const auto row = value_of(get_session(pool(), "m1"));
  ASSERT_TRUE(row.has_value());
  // Fields that were not passed come from the fixture's defaults. The NULL timezone reads back as
  // an empty string, and title_is_default 1 reads back as true.
  EXPECT_EQ(*row, (SessionRow{"m1",
                              "ws-1",
                              "user-1",
                              "Kick-off",
                              true,
                              "meeting",
                              "completed",
                              "2024-01-01T09:00:00Z",
                              "2024-01-01T10:00:00Z",
                              "2024-01-01T09:00:00Z",
                              "2024-01-01T09:30:00Z",
                              "",
                              "en",
                              "",
                              "",
                              "",
                              "s-1",
                              "[]",
                              "{}",
                              "",
                              "m1",
                              "{\"a\":1}"}));
  // The id is bound unchanged: no trimming, no case folding.
  EXPECT_EQ(value_of(get_session(pool(), " m1")), std::nullopt);
  // Case is not folded either, and an empty id matches nothing.
  EXPECT_EQ(value_of(get_session(pool(), "M1")), std::nullopt);
  EXPECT_EQ(value_of(get_session(pool(), "")), std::nullopt);
}

TEST_F(SessionOps, ListSessionsFiltersOrdersAndWindows) {
  auto &db = fixture();
  const auto meeting = [&](const char *id, Cell title, Cell started, Cell created, Cell series) {
    db.meeting(id, {{"title", std::move(title)},
                    {"started_at", std::move(started)},
                    {"created_at", std::move(created)},
                    {"series_id", std::move(series)}});
  };
  meeting("m-alpha", "Weekly Planning", "2024-03-05T09:00:00Z", "2024-03-01T00:00:00Z", "s-1");
  // An empty start time sorts by the creation time among the others' start times.
  meeting("m-eps", "weekly sync", "", "2024-03-04T12:00:00Z", "s-1");
  // The leading space in the series id is kept, so this row only matches a series filter with that
  // same space.
  meeting("m-beta", "CAFÉ", "2024-03-04T09:00:00Z", "2024-03-01T00:00:00Z", " s-1");
  // Equal start times: later creation first, then the larger id.
  meeting("m-gamma", "100% Review", "2024-03-03T09:00:00Z", "2024-03-02T00:00:00Z", "");
  meeting("m-gamma2", "Retro", "2024-03-03T09:00:00Z", "2024-03-01T00:00:00Z", "");
  meeting("m-gamma3", "Retro", "2024-03-03T09:00:00Z", "2024-03-01T00:00:00Z", "");
  // Title and series are NULL, so a search can reach this row only through its id.
  meeting("m-delta", nullptr, nullptr, "2024-03-02T00:00:00Z", nullptr);
  // No start time and no creation time: last.
  meeting("m-zeta", "Weekly leftovers", nullptr, nullptr, "s-2");
  // This meeting is soft-deleted, so it never appears, not even for a "weekly" search.
  db.meeting("m-deleted", {{"title", "Weekly deleted"}, {"deleted_at", "2024-03-06T00:00:00Z"}});

  // Worked order, using the key COALESCE(NULLIF(started_at,''), created_at) descending: alpha at
  // 03-05T09, eps at 03-04T12 taken from created_at, beta at 03-04T09. The three gammas tie at
  // 03-03T09: gamma comes first because it was created 03-02, then gamma3 before gamma2 by id.
  // delta follows at 03-02T00 from created_at, and zeta, with no key at all, is last.
  const Ids all = {"m-alpha",  "m-eps",    "m-beta",  "m-gamma",
                   "m-gamma3", "m-gamma2", "m-delta", "m-zeta"};
  struct Case {
    const char *name;
    std::optional<std::string_view> search;
    std::optional<std::string_view> series;
    std::uint32_t limit;
    std::uint32_t offset;
    Ids expected;
  };
  // Search examples: "  WEEKLY" with a trailing newline trims to WEEKLY and matches the three live
  // titles that contain weekly. "%" finds only "100% Review", because instr has no wildcards.
  // "M-DEL" lowers to m-del and hits m-delta through its id. Paging follows the order of `all`:
  // limit 2 at offset 3 gives the fourth and fifth rows, and an offset of 8 or more is past the
  // last row.
  const std::vector<Case> cases = {
      {"everything live, newest first", std::nullopt, std::nullopt, 100, 0, all},
      {"blank search adds no filter", " \t\xe3\x80\x80 ", std::nullopt, 100, 0, all},
      {"trimmed search folds ASCII case",
       "  WEEKLY\n",
       std::nullopt,
       100,
       0,
       {"m-alpha", "m-eps", "m-zeta"}},
      {"non-ASCII letters are not folded", "é", std::nullopt, 100, 0, {}},
      {"non-ASCII letter in the stored case", "É", std::nullopt, 100, 0, {"m-beta"}},
      {"ASCII part of a non-ASCII title", "caf", std::nullopt, 100, 0, {"m-beta"}},
      {"percent sign is no wildcard", "%", std::nullopt, 100, 0, {"m-gamma"}},
      {"underscore is no wildcard", "m_", std::nullopt, 100, 0, {}},
      {"id prefix, NULL title", "M-DEL", std::nullopt, 100, 0, {"m-delta"}},
      {"series", std::nullopt, "s-1", 100, 0, {"m-alpha", "m-eps"}},
      {"empty series id", std::nullopt, "", 100, 0, {"m-gamma", "m-gamma3", "m-gamma2"}},
      {"series id with a leading space", std::nullopt, " s-1", 100, 0, {"m-beta"}},
      {"search and series", "weekly", "s-2", 100, 0, {"m-zeta"}},
      {"limit 0", std::nullopt, std::nullopt, 0, 0, {}},
      {"limit 1", std::nullopt, std::nullopt, 1, 0, {"m-alpha"}},
      {"offset and limit", std::nullopt, std::nullopt, 2, 3, {"m-gamma", "m-gamma3"}},
      {"offset past the end", std::nullopt, std::nullopt, 100, 8, {}},
      {"largest offset", std::nullopt, std::nullopt, 100, 4294967295U, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(value_of(list_sessions(pool(), c.search, c.series, c.limit, c.offset))),
              c.expected);
  }
}

TEST_F(SessionOps, ListSessionsReturnsAtMost500Rows) {
  auto &db = fixture();
  // Wrapping the 510 inserts in BEGIN and COMMIT commits them together.
  db.exec("BEGIN");
  for (int i = 0; i < 510; ++i) {
    db.meeting(fmt::format("m-{:04}", i));
  }
  db.exec("COMMIT");
  const auto rows = value_of(list_sessions(pool(), std::nullopt, std::nullopt, 1000, 0));
  // A limit of 1000 is cut to 500. With no per-row values given, the expected ids show the rows
  // ordered by id descending, from m-0509 down to m-0010.
  ASSERT_EQ(rows.size(), 500U);
  EXPECT_EQ(rows.front().id, "m-0509");
  EXPECT_EQ(rows.back().id, "m-0010");
  // The largest limit is capped the same way, and offset 505 of 510 rows leaves 5.
  EXPECT_EQ(value_of(list_sessions(pool(), std::nullopt, std::nullopt, 4294967295U, 505)).size(),
            5U);
}

TEST_F(SessionOps, NoteChoice) {
  auto &db = fixture();
  db.meeting("m1");
  db.document("n-old", "m1", {{"created_at", "2024-01-01T00:00:00Z"}});
  db.document("m1", "m1", {{"created_at", "2024-01-09T00:00:00Z"}});
  db.meeting("m2");
  db.document("n-b", "m2", {{"created_at", "2024-01-02T00:00:00Z"}});
  db.document("n-a", "m2", {{"created_at", "2024-01-02T00:00:00Z"}});
  db.document("n-c", "m2", {{"created_at", "2024-01-03T00:00:00Z"}});
  // For m2, n-0 is deleted, n-sum has another kind, and n-cap's "Note" does not equal 'note'. That
  // leaves n-a and n-b at 01-02 and n-c at 01-03.
  db.document("n-0", "m2", {{"created_at", "2024-01-01T00:00:00Z"}, {"deleted_at", "x"}});
  db.document("n-sum", "m2", {{"kind", "summary"}, {"created_at", "2024-01-01T00:00:00Z"}});
  db.document("n-cap", "m2", {{"kind", "Note"}, {"created_at", "2024-01-01T00:00:00Z"}});
  db.meeting("m3");
  db.document("s-3", "m3", {{"kind", "summary"}});

  const auto note = [&](const char *meeting) {
    const auto row = value_of(get_session_note(pool(), meeting));
    return row ? row->id : std::string("<none>");
  };
  EXPECT_EQ(note("m1"), "m1");  // the note named after the meeting, although newer
  EXPECT_EQ(note("m2"), "n-a"); // the oldest live note; equal times: the smaller id
  EXPECT_EQ(note("m3"), "<none>");
}

TEST_F(SessionOps, ChildListsOrderWithNullSortColumnsFirst) {
  auto &db = fixture();
  db.meeting("m1");
  db.document("d-2", "m1", {{"sort_order", 2}});
  db.document("d-1b", "m1", {{"sort_order", 1}, {"created_at", "2024-01-02T00:00:00Z"}});
  db.document("d-1a", "m1", {{"sort_order", 1}, {"created_at", "2024-01-03T00:00:00Z"}});
  db.document("d-1c", "m1", {{"sort_order", 1}, {"created_at", "2024-01-02T00:00:00Z"}});
  db.document("d-null", "m1", {{"sort_order", nullptr}});
  db.document("d-gone", "m1", {{"sort_order", -5}, {"deleted_at", "x"}});
  db.document("d-other", "m2");

  db.action_item("a-3", "m1", {{"source_order", 3}});
  db.action_item("a-1", "m1", {{"source_order", 1}});
  db.action_item("a-null", "m1", {{"source_order", nullptr}});
  db.action_item("a-gone", "m1", {{"deleted_at", "x"}});

  db.transcript("t-2", "m1", {{"started_at_ms", 2000}});
  db.transcript("t-1", "m1", {{"started_at_ms", 1000}, {"ended_at_ms", nullptr}});
  db.transcript("t-null", "m1", {{"started_at_ms", nullptr}});
  db.transcript("t-gone", "m1", {{"deleted_at", "x"}});

  const auto documents = value_of(list_session_documents(pool(), "m1"));
  // NULL sort_order sorts first. Next come the sort_order 1 rows by created_at: d-1b and d-1c tie
  // at 01-02 and go by id, then d-1a at 01-03. Then comes sort_order 2. d-gone is deleted and
  // d-other belongs to m2.
  EXPECT_EQ(ids(documents), (Ids{"d-null", "d-1b", "d-1c", "d-1a", "d-2"}));
  ASSERT_FALSE(documents.empty());
  // A NULL sort_order reads back as 0.
  EXPECT_EQ(documents.front().sort_order, 0);

  const auto items = value_of(list_session_action_items(pool(), "m1"));
  EXPECT_EQ(ids(items), (Ids{"a-null", "a-1", "a-3"}));

  const auto transcripts = value_of(list_session_transcripts(pool(), "m1"));
  EXPECT_EQ(ids(transcripts), (Ids{"t-null", "t-1", "t-2"}));
  ASSERT_EQ(transcripts.size(), 3U);
  // A NULL started_at_ms reads as 0, while a NULL ended_at_ms stays nullopt; t-2 keeps the
  // fixture's default end of 60000.
  EXPECT_EQ(transcripts[0].started_at_ms, 0);
  EXPECT_EQ(transcripts[1].ended_at_ms, std::nullopt);
  EXPECT_EQ(transcripts[2].ended_at_ms, std::optional<std::int64_t>(60000));
}

TEST_F(SessionOps, ParticipantsTakeNamesFromTheLiveLinkedPerson) {
  auto &db = fixture();
  db.meeting("m1");
  db.organization("o-live", {{"name", "Acme"}});
  db.organization("o-gone", {{"name", "Gone Inc"}, {"deleted_at", "x"}});
  db.human("h-full", {{"name", "Ada Lovelace"},
                      {"email", "ada@example.com"},
                      {"job_title", "Engineer"},
                      {"organization_id", "o-live"}});
  db.human("h-deleted", {{"name", "Deleted Person"},
                         {"email", "deleted@example.com"},
                         {"job_title", "Ghost"},
                         {"organization_id", "o-live"},
                         {"deleted_at", "x"}});
  db.human(
      "h-empty",
      {{"name", ""}, {"email", nullptr}, {"job_title", nullptr}, {"organization_id", "o-gone"}});
  const auto participant = [&](const char *id, const char *created, Cell human, Cell source) {
    db.participant(id, "m1",
                   {{"human_id", std::move(human)},
                    {"display_name", fmt::format("Own {}", id)},
                    {"email", fmt::format("{}@own.example", id)},
                    {"source", std::move(source)},
                    {"created_at", created}});
  };
  participant("p-full", "2024-01-01T00:00:01Z", "h-full", "calendar");
  participant("p-deleted", "2024-01-01T00:00:02Z", "h-deleted", "manual");
  participant("p-empty", "2024-01-01T00:00:03Z", "h-empty", "calendar");
  // p-none has no linked person, so its own name and email show and every person-derived field is
  // empty.
  participant("p-none", "2024-01-01T00:00:00Z", nullptr, "calendar");
  // p-excluded and p-null-source are both dropped by the source <> 'excluded' test, the second one
  // because a comparison with NULL is not true.
  participant("p-excluded", "2024-01-01T00:00:00Z", "h-full", "excluded");
  participant("p-null-source", "2024-01-01T00:00:00Z", "h-full", nullptr);
  db.participant("p-gone", "m1", {{"deleted_at", "x"}});

  const auto rows = value_of(list_session_participants(pool(), "m1"));
  struct Expected {
    std::string id, human_id, display_name, email, job_title, organization_id, organization_name;
  };
  // Rows come in created_at order, so p-none, at second 0, is first. p-deleted falls back to its
  // own name and email because its person is deleted. p-empty falls back because its person's name
  // is '' and its email is NULL; it keeps organization id o-gone, while the deleted organization's
  // name becomes ''.
  const std::vector<Expected> expected = {
      {"p-none", "", "Own p-none", "p-none@own.example", "", "", ""},
      {"p-full", "h-full", "Ada Lovelace", "ada@example.com", "Engineer", "o-live", "Acme"},
      {"p-deleted", "h-deleted", "Own p-deleted", "p-deleted@own.example", "", "", ""},
      {"p-empty", "h-empty", "Own p-empty", "p-empty@own.example", "", "o-gone", ""},
  };
  ASSERT_EQ(rows.size(), expected.size()) << testing::PrintToString(ids(rows));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(rows[i].id, expected[i].id);
    EXPECT_EQ(rows[i].human_id, expected[i].human_id);
    EXPECT_EQ(rows[i].display_name, expected[i].display_name);
    EXPECT_EQ(rows[i].email, expected[i].email);
    EXPECT_EQ(rows[i].job_title, expected[i].job_title);
    EXPECT_EQ(rows[i].organization_id, expected[i].organization_id);
    EXPECT_EQ(rows[i].organization_name, expected[i].organization_name);
  }
}

TEST_F(SessionOps, BadStoredValueFailsTheWholeList) {
  auto &db = fixture();
  db.meeting("m1", {{"started_at", "2024-01-02T00:00:00Z"}});
  db.meeting("m2", {{"started_at", "2024-01-01T00:00:00Z"}, {"title", Cell::blob("b")}});
  db.meeting("m3", {{"started_at", "2024-01-03T00:00:00Z"}, {"timezone", 3}});
  db.transcript("t1", "m1");
  db.transcript("t2", "m1", {{"words_json", Cell::sql("CAST(x'5b22ff225d' AS TEXT)")}});

  // The list orders m3, m1, m2 by start time. m3's integer timezone is not a list column, so m3
  // decodes. m2's blob title then fails the whole call instead of returning the rows before it.
  const auto list = list_sessions(pool(), std::nullopt, std::nullopt, 10, 0).get();
  ASSERT_FALSE(list.has_value());
  // m3 is the first row; its bad timezone is not a list column, so m2 fails the list.
  EXPECT_EQ(list.error().message(),
            "error occurred while decoding column \"title\": mismatched types; value type text "
            "(SQL type TEXT) is not compatible with stored SQL type BLOB");
  // get_session reads the timezone column, so the same m3 row fails here.
  const auto meeting = get_session(pool(), "m3").get();
  ASSERT_FALSE(meeting.has_value());
  EXPECT_EQ(meeting.error().message(),
            "error occurred while decoding column \"timezone\": mismatched types; value type text "
            "(SQL type TEXT) is not compatible with stored SQL type INTEGER");
  // According to the error, t2's words_json holds bytes that are not valid UTF-8, and that fails
  // the transcript list.
  const auto transcripts = list_session_transcripts(pool(), "m1").get();
  ASSERT_FALSE(transcripts.has_value());
  EXPECT_EQ(transcripts.error().message(),
            "error occurred while decoding column \"words_json\": invalid utf-8 sequence of 1 "
            "bytes from index 2");
}

TEST_F(SessionOps, MissingTableOrColumnFailsAtPrepare) {
  auto &db = fixture();
  db.meeting("m1");
  db.drop_table("transcripts");
  db.exec("ALTER TABLE action_items DROP COLUMN due_at;");
  // The transcript head reads from the dropped table, and the action item head names the dropped
  // action_item.due_at. Both fail with SQLite result code 1 before any row is read.
  const auto transcripts = list_session_transcripts(pool(), "m1").get();
  ASSERT_FALSE(transcripts.has_value());
  EXPECT_EQ(transcripts.error().message(),
            "error returned from database: (code: 1) no such table: transcripts");
  EXPECT_EQ(transcripts.error().code(), 1);
  const auto items = list_session_action_items(pool(), "m1").get();
  ASSERT_FALSE(items.has_value());
  EXPECT_EQ(items.error().message(),
            "error returned from database: (code: 1) no such column: action_item.due_at");
}

TEST_F(SessionOps, QueriesLeaveTheFileUnchanged) {
  auto &db = fixture();
  db.meeting("m1", {{"series_id", "s-1"}});
  db.document("m1", "m1");
  db.participant("p1", "m1");
  db.action_item("a1", "m1");
  db.transcript("t1", "m1");
  // The fixture is closed first, so the file's bytes are final before they are read as the
  // baseline.
  db.close();
  const std::string before = test::read_file(db_path());
  ASSERT_FALSE(before.empty());

  EXPECT_TRUE(value_of(get_session(pool(), "m1")).has_value());
  // Search "m" matches m1's id and the series filter s-1 matches it too; the limit of 201 is below
  // the cap.
  EXPECT_EQ(value_of(list_sessions(pool(), "m", "s-1", 201, 0)).size(), 1U);
  EXPECT_TRUE(value_of(get_session_note(pool(), "m1")).has_value());
  EXPECT_EQ(value_of(list_session_documents(pool(), "m1")).size(), 1U);
  EXPECT_EQ(value_of(list_session_participants(pool(), "m1")).size(), 1U);
  EXPECT_EQ(value_of(list_session_action_items(pool(), "m1")).size(), 1U);
  EXPECT_EQ(value_of(list_session_transcripts(pool(), "m1")).size(), 1U);
  // Only app.db exists both while the Db is open and after it closes, and the bytes still match
  // the baseline.
  EXPECT_EQ(test::list_dir(m_dir.path()), Ids{"app.db"});
  close_db();
  EXPECT_EQ(test::list_dir(m_dir.path()), Ids{"app.db"});
  EXPECT_TRUE(test::read_file(db_path()) == before);
}

TEST_F(SessionOps, ExclusivelyLockedDatabaseReportsBusy) {
  auto &db = fixture();
  db.meeting("m1");
  const auto &p = pool(); // opened before the lock is taken
  // The fixture's own connection holds an exclusive lock with an uncommitted write, so the pool
  // that is already open cannot read and reports SQLite code 5.
  db.exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
          "UPDATE sessions SET title = 'locked';");
  const auto result = get_session(p, "m1").get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "error returned from database: (code: 5) database is locked");
  db.exec("ROLLBACK;");
}

} // namespace
} // namespace ovrin::db_app
