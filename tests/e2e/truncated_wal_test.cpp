// A database whose main file was cut short (a failed copy or sync) while its
// -wal holds committed transactions: every command that opens it, the MCP
// server included, refuses it before SQLite sees it, so the -wal and the
// folder stay exactly as they were.
#include "support/fixture_db.hpp"
#include "support/process.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ovrin::test {
namespace {

const std::string k_refusal = "open database failed: database file is truncated while its "
                              "write-ahead log exists; both files are left untouched";

// The name and bytes of every entry of `dir`.
std::map<std::string, std::string> contents(const std::filesystem::path &dir) {
  std::map<std::string, std::string> files;
  for (const auto &name : list_dir(dir)) {
    files[name] = read_file(dir / name);
  }
  return files;
}

// Writes `dir`/app.db cut to `size` bytes beside the -wal of a database whose
// meetings exist only in that log.
void make_truncated(const TempDir &source, const std::filesystem::path &dir, std::size_t size) {
  FixtureDb writer(source.file("app.db"));
  writer.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
  writer.meeting("m1");
  writer.meeting("m2");
  // The writer is still open, so the log holds the committed frames.
  std::filesystem::copy_file(source.file("app.db-wal"), dir / "app.db-wal");
  const std::string main_file = read_file(source.file("app.db"));
  std::filesystem::copy_file(source.file("app.db"), dir / "app.db");
  std::filesystem::resize_file(dir / "app.db", size);
  ASSERT_GE(main_file.size(), size);
}

TEST(TruncatedWal, EveryOpenIsRefusedAndNoFileChanges) {
  for (const std::size_t size : {0U, 1U}) {
    SCOPED_TRACE(size);
    TempDir source;
    TempDir dir;
    make_truncated(source, dir.path(), size);
    const auto before = contents(dir.path());
    ASSERT_EQ(before.size(), 2U);
    ASSERT_GT(before.at("app.db-wal").size(), 1000U);
    const std::string db_path = dir.file("app.db").string();
    const auto run = [&](std::vector<std::string> argv, std::string_view input = {}) {
      return run_process(
          {ovrin_bin(), std::move(argv), {{"HOME", dir.path().string()}}, dir.path()}, input);
    };

    const auto doctor = run({"ovrin", "--db-path", db_path, "doctor"});
    EXPECT_EQ(doctor.exit_code, 1);
    EXPECT_EQ(doctor.out, "Ovrin CLI 0.1.0\nReady: no\nDatabase: " + db_path +
                              "\nExists: yes\nOpened read-only: no\nSchema ready: no\nIssue: " +
                              k_refusal + "\n");
    EXPECT_EQ(doctor.err, "");
    EXPECT_EQ(contents(dir.path()), before);

    const auto json_doctor = run({"ovrin", "--json", "--db-path", db_path, "doctor"});
    EXPECT_EQ(json_doctor.exit_code, 1);
    EXPECT_NE(json_doctor.out.find("\"opened_read_only\": false,\n      \"schema_ready\": false,\n"
                                   "      \"error\": \"" +
                                   k_refusal + "\"\n"),
              std::string::npos)
        << json_doctor.out;
    EXPECT_EQ(contents(dir.path()), before);

    for (const auto &argv : std::vector<std::vector<std::string>>{
             {"ovrin", "--db-path", db_path, "meetings", "list"},
             {"ovrin", "--db-path", db_path, "meetings", "get", "m1"},
             {"ovrin", "--db-path", db_path, "mcp"},
         }) {
      SCOPED_TRACE(argv[3]);
      const auto result = run(argv, R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)"
                                    R"({"protocolVersion":"2024-11-05","capabilities":{},)"
                                    R"("clientInfo":{"name":"t","version":"1"}}})"
                                    "\n");
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "error: " + k_refusal + "\n");
      EXPECT_EQ(contents(dir.path()), before);
    }
  }
}

} // namespace
} // namespace ovrin::test
