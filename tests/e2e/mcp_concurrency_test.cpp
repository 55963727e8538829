// `ovrin mcp` over raw pipes while requests wait: answers that need no
// database while every read is blocked by another connection's lock, the
// drain of everything read before the end of input, and the end of the
// process when nobody reads its output.
#include "support/fixture_db.hpp"
#include "support/mcp_pipe.hpp"
#include "support/process.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ovrin::test {
namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// A ThreadSanitizer build of the server runs many times slower; the bounds
// below still tell a server that answers while reads wait (or ends after its
// drain) from one that waits for the lock (or never ends).
#if defined(__SANITIZE_THREAD__)
constexpr int k_slowdown = 4;
#else
constexpr int k_slowdown = 1;
#endif

Json get_meeting_params(std::string_view id) {
  return {{"name", "get_meeting"}, {"arguments", {{"meeting_id", id}}}};
}

TEST(McpConcurrencyE2e, AnswersWithoutDatabaseWhileReadsWaitOnALock) {
  TempDir dir;
  FixtureDb db(dir.file("app.db"));
  db.meeting("m1", {{"title", "Standup"}});
  McpPipe pipe(db.path());
  ASSERT_TRUE(pipe.initialize().contains("result"));

  // Another connection holds the write lock: every read waits in SQLite's
  // busy handler until it ends.
  db.exec("BEGIN EXCLUSIVE");
  constexpr int k_calls = 16;
  for (int id = 1; id <= k_calls; ++id) {
    pipe.send(mcp_request_line(id, "tools/call", get_meeting_params("m1")));
  }
  const auto sent = Clock::now();
  pipe.send(mcp_request_line(101, "ping"));
  pipe.send(mcp_request_line(102, "resources/templates/list"));
  EXPECT_EQ(pipe.reply(101), Json::parse(R"({"jsonrpc":"2.0","id":101,"result":{}})"));
  const auto templates = pipe.reply(102);
  EXPECT_LT(Clock::now() - sent, k_slowdown * std::chrono::milliseconds(500));
  ASSERT_TRUE(templates.contains("result"));
  EXPECT_EQ(templates["result"]["resourceTemplates"].size(), 3u);

  // The input ends while every call still waits; the lock ends soon after.
  pipe.close_input();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  db.exec("COMMIT");
  for (int id = 1; id <= k_calls; ++id) {
    SCOPED_TRACE(id);
    const auto reply = pipe.reply(id);
    ASSERT_TRUE(reply.contains("result")) << reply.dump();
    EXPECT_EQ(reply["result"]["structuredContent"]["id"], "m1");
  }
  const auto r = pipe.finish();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

TEST(McpConcurrencyE2e, EndsWithinTheDrainTimeWhenNobodyReadsTheOutput) {
  TempDir dir;
  FixtureDb db(dir.file("app.db"));
  db.meeting("m1");
  // About 8 KB per answer: far more than a pipe holds.
  db.document("n1", "m1", {{"body", std::string(8000, 'x')}});
  Process process(mcp_spawn_options(db.path()));
  std::string input = mcp_initialize_line() + "\n";
  for (int id = 1; id <= 199; ++id) {
    input += mcp_request_line(id, "tools/call", get_meeting_params("m1")) + "\n";
  }
  ASSERT_TRUE(process.write_stdin_only(input));
  // Give the server time to read everything and fill its output.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto closed = Clock::now();
  const auto r = process.wait_unread(k_slowdown * std::chrono::seconds(20));
  const auto took = Clock::now() - closed;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // Five seconds of drain, and the end of the process.
  EXPECT_LT(took, std::chrono::seconds(k_slowdown == 1 ? 8 : 16));
}

} // namespace
} // namespace ovrin::test
