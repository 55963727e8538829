// `ovrin mcp` over raw pipes: the handshake, framing, the answers to methods
// the server does not implement, and how the process ends.
#include "support/fixture_db.hpp"
#include "support/mcp_pipe.hpp"
#include "support/process.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ovrin::test {
namespace {

const std::string k_init_reply =
    R"({"jsonrpc":"2.0","id":0,"result":{"protocolVersion":"2024-11-05","capabilities":)"
    R"({"resources":{},"tools":{}},"serverInfo":{"name":"ovrin","version":"0.1.0"},)"
    R"("instructions":"Read-only, local access to Ovrin meeting data. Start with list_meetings )"
    R"(to resolve a meeting_id, then call get_meeting for notes, summaries, participants, and )"
    R"(action items. Request transcript pages with get_meeting_transcript and continue with )"
    R"(pagination.next_offset; each page is capped at 500 words. Use )"
    R"(get_recurring_meeting_history for series context. Never invent meeting ids, access SQLite )"
    R"(directly, or claim a write occurred: every tool is idempotent and performs no writes."}})"
    "\n";

std::string ping_reply(int id) {
  return fmt::format(R"({{"jsonrpc":"2.0","id":{},"result":{{}}}})"
                     "\n",
                     id);
}

class McpE2e : public ::testing::Test {
protected:
  McpE2e() : m_db(m_dir.file("app.db")) {}
  TempDir m_dir;
  FixtureDb m_db;
};

// Each case starts a new server, writes the whole input at once and compares all of standard
// output, standard error and the exit code. Before the handshake, only a ping is answered.
// Unparsable text, or input that ends before initialize, fails with "connection closed", and any
// other request fails and quotes the message. After the handshake, a CR LF line ending is
// accepted, an empty line or an unparsable line ends the input quietly with exit 0, and a last
// line without a line feed is still answered.
TEST_F(McpE2e, HandshakeAndFraming) {
  struct Case {
    const char *name;
    std::string input;
    std::string out;
    std::string err;
    int exit_code;
  };
  const std::string init = mcp_initialize_line() + "\n";
  // Asks for a newer protocol version and sends other capabilities. The expected answer is still
  // k_init_reply, so the server answers with its own version and does not echo the one it was
  // asked for.
  const std::string init_2025 =
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
      R"("capabilities":{"roots":{}},"clientInfo":{"name":"x","version":"9"}}})"
      "\n";
  // In the "a request before initialize" case, the quoted message has its keys in a different
  // order from the sent line (id, jsonrpc, method). The server re-serializes what it received
  // rather than echoing the raw text.
  const Case cases[] = {
      {"initialize, then end of input", init, k_init_reply, "", 0},
      {"a newer protocol version is answered with ours", init_2025, k_init_reply, "", 0},
      {"ping before initialize", mcp_request_line(5, "ping") + "\n" + init,
       ping_reply(5) + k_init_reply, "", 0},
      {"input closed before initialize", "", "",
       "error: start MCP server failed: connection closed: initialize request\n", 1},
      {"garbage before initialize", "hello\n" + init, "",
       "error: start MCP server failed: connection closed: initialize request\n", 1},
      {"a request before initialize", mcp_request_line(1, "tools/list") + "\n" + init, "",
       "error: start MCP server failed: expect initialized request, but received: "
       R"({"id":1,"jsonrpc":"2.0","method":"tools/list"})"
       "\n",
       1},
      {"initialized notification before initialize",
       R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
       "\n" +
           init,
       "",
       "error: start MCP server failed: expect initialized request, but received: "
       R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
       "\n",
       1},
      {"lines ending in CR LF",
       mcp_initialize_line() + "\r\n" + mcp_request_line(1, "ping") + "\r\n",
       k_init_reply + ping_reply(1), "", 0},
      {"an empty line ends the input",
       init + mcp_request_line(1, "ping") + "\n\n" + mcp_request_line(2, "ping") + "\n",
       k_init_reply + ping_reply(1), "", 0},
      {"garbage after the handshake ends the input",
       init + "{\"jsonrpc\":\n" + mcp_request_line(2, "ping") + "\n", k_init_reply, "", 0},
      {"last line without a line feed", init + mcp_request_line(3, "ping"),
       k_init_reply + ping_reply(3), "", 0},
  };
  // Every case runs against the same empty fixture database. No case reads meeting data, so they
  // cannot affect one another.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The whole input is handed over at once and the call returns after the process ends. A case
    // whose input the server never finishes reading would block here instead of failing an
    // expectation.
    const auto r = run_mcp(m_db.path(), c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
}

// The same start failure as in the text cases is printed differently under --json. It goes to
// standard error as indented JSON whose keys come out in alphabetical order, and standard output
// stays empty. The exit_code inside the object matches the process's exit code of 1.
TEST_F(McpE2e, StartFailureInJsonForm) {
  // The spawn options are built directly so that the extra --json flag can be added. The run is
  // then started with empty input.
  auto options = mcp_spawn_options(m_db.path(), {"--json"});
  const auto r = run_process(options, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "{\n"
                   "  \"error\": {\n"
                   "    \"code\": \"operation_failed\",\n"
                   "    \"exit_code\": 1,\n"
                   "    \"message\": \"start MCP server failed: connection closed: initialize "
                   "request\"\n"
                   "  },\n"
                   "  \"schema_version\": \"1\"\n"
                   "}\n");
  EXPECT_EQ(r.exit_code, 1);
}

// A missing database file is reported before any message is read: the initialize line is never
// answered, and the exit code is 3.
TEST(McpE2eDatabase, MissingDatabaseEndsBeforeAnyMessage) {
  TempDir dir;
  const auto missing = dir.file("nothing.db");
  const auto r = run_mcp(missing, mcp_initialize_line() + "\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, fmt::format("error: Ovrin database not found at {}; start Ovrin once or pass "
                               "--db-path\n",
                               missing.string()));
  EXPECT_EQ(r.exit_code, 3);
  // The temporary directory is still empty afterwards, so the server does not create a database
  // file at the missing path.
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{});
}

// All messages go in one input, and replies are collected by id, so the order of the output lines
// does not matter. prompts/list and completion/complete get empty successful results. Every other
// unimplemented method gets the method-not-found error. So do tools/call without a name,
// resources/read without a uri, and resources/list with an integer cursor. Notifications,
// including one cancelling the already answered request 7, get no reply.
TEST_F(McpE2e, DefaultAnswersMatchedById) {
  std::string input = mcp_initialize_line() + "\n";
  input += R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
           "\n";
  input += mcp_request_line(1, "prompts/list") + "\n";
  input += mcp_request_line(2, "completion/complete",
                            {{"ref", {{"type", "ref/prompt"}, {"name", "p"}}},
                             {"argument", {{"name", "a"}, {"value", ""}}}}) +
           "\n";
  input += mcp_request_line(3, "prompts/get", {{"name", "p"}}) + "\n";
  input += mcp_request_line(4, "logging/setLevel", {{"level", "debug"}}) + "\n";
  input += mcp_request_line(5, "resources/subscribe", {{"uri", "ovrin://meetings/m1"}}) + "\n";
  input += mcp_request_line(6, "tasks/list") + "\n";
  input += mcp_request_line(7, "no/such/method") + "\n";
  input += mcp_request_line(8, "tools/call", {{"arguments", nlohmann::json::object()}}) + "\n";
  input += mcp_request_line(9, "resources/read", nlohmann::json::object()) + "\n";
  input += mcp_request_line(10, "resources/list", {{"cursor", 20}}) + "\n";
  input += R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":7}})"
           "\n";
  input += R"({"jsonrpc":"2.0","method":"vendor/custom","params":{}})"
           "\n";
  input += mcp_request_line(11, "ping") + "\n";
  const auto r = run_mcp(m_db.path(), input);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  const auto replies = mcp_replies_by_id(r.out);
  // -32601 is the JSON-RPC method-not-found code. In these replies the message is just the method
  // name as sent.
  const auto not_found = [](int id, const char *method) {
    return nlohmann::json{
        {"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", -32601}, {"message", method}}}};
  };
  // Keys are the ids as strings, and "0" is the initialize answer. Comparing whole maps means any
  // extra reply, such as an answer to a notification, makes the test fail.
  const std::map<std::string, nlohmann::json> expected = {
      {"0", nlohmann::json::parse(k_init_reply)},
      {"1", {{"jsonrpc", "2.0"}, {"id", 1}, {"result", {{"prompts", nlohmann::json::array()}}}}},
      {"2",
       {{"jsonrpc", "2.0"},
        {"id", 2},
        {"result", {{"completion", {{"values", nlohmann::json::array()}}}}}}},
      {"3", not_found(3, "prompts/get")},
      {"4", not_found(4, "logging/setLevel")},
      {"5", not_found(5, "resources/subscribe")},
      {"6", not_found(6, "tasks/list")},
      {"7", not_found(7, "no/such/method")},
      {"8", not_found(8, "tools/call")},
      {"9", not_found(9, "resources/read")},
      {"10", not_found(10, "resources/list")},
      {"11", {{"jsonrpc", "2.0"}, {"id", 11}, {"result", nlohmann::json::object()}}},
  };
  EXPECT_EQ(replies, expected);
}

TEST_F(McpE2e, ConversationLineByLine) {
  McpPipe pipe(m_db.path());
  pipe.send(mcp_initialize_line());
  // reply_text gives the answer line without its line feed, so one is appended before comparing
  // with k_init_reply.
  EXPECT_EQ(pipe.reply_text(0) + "\n", k_init_reply);
  // No notifications/initialized: requests are served right away.
  EXPECT_EQ(pipe.call(1, "ping").dump(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
  // A second initialize, sent after the session is already running, gets the same result as the
  // first one rather than an error.
  EXPECT_EQ(pipe.call(2, "initialize", nlohmann::json::parse(mcp_initialize_line())["params"])
                .at("result"),
            nlohmann::json::parse(k_init_reply).at("result"));
  // The output is empty because the three replies above were already taken. Nothing else was
  // written before the process ended.
  const auto r = pipe.finish();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

// Lines of several megabytes are read and answered like any other, and the
// requests after them still are. Where the large value comes back in the
// answer, the answer line is exact: the text is escaped as in any other line.
TEST_F(McpE2e, LargeLinesThenNormalRequests) {
  // m1 is used only by the last tool call below. It shows that a normal read still works after the
  // large lines.
  m_db.meeting("m1");
  McpPipe pipe(m_db.path());
  pipe.initialize();
  std::string big;
  // The piece mixes characters that JSON must escape (quote, backslash, line feed, tab, a control
  // byte) with a slash and non-ASCII bytes. Because the expected text is built with
  // nlohmann::json's dump, the server's escaping must match it exactly.
  const std::string_view piece = "ab\"c\\d\xC3\xA9\xE2\x80\x94\n\t\x01/x";
  // The piece is 16 bytes long, so the loop appends 262144 pieces and stops at exactly 4 MiB
  // (4194304 bytes).
  while (big.size() < 4 * 1024 * 1024) {
    big += piece;
  }
  // escaped is the complete JSON string literal, quotes included. Dropping its first and last
  // character gives text that can be spliced into a hand-written reply line.
  const auto escaped = nlohmann::json(big).dump();
  const auto inner = escaped.substr(1, escaped.size() - 2);
  // A missing meeting is an invalid-params error (-32602), and the whole escaped id is repeated
  // inside the message.
  const auto not_found = [&](int id) {
    return fmt::format(
        R"({{"jsonrpc":"2.0","id":{},"error":{{"code":-32602,"message":"meeting '{}' not found"}}}})",
        id, inner);
  };
  struct Case {
    std::string name;
    std::string method;
    nlohmann::json params;
    std::string expected;
  };
  // The resource case uses only plain letters, so its expected message needs no escaping; the
  // meeting id taken from the URI is everything after "meetings/". The unknown-method case gets
  // -32601 with the escaped method name as its message.
  const std::vector<Case> cases = {
      {"get_meeting with a large id",
       "tools/call",
       {{"name", "get_meeting"}, {"arguments", {{"meeting_id", big}}}},
       not_found(1)},
      {"get_meeting_transcript with a large id",
       "tools/call",
       {{"name", "get_meeting_transcript"}, {"arguments", {{"meeting_id", big}, {"limit", 3}}}},
       not_found(2)},
      {"meeting resource with a large id",
       "resources/read",
       {{"uri", "ovrin://meetings/x" + std::string(4 * 1024 * 1024, 'y')}},
       fmt::format(
           R"({{"jsonrpc":"2.0","id":3,"error":{{"code":-32602,"message":"meeting 'x{}' not found"}}}})",
           std::string(4 * 1024 * 1024, 'y'))},
      {"unknown method with a large name", "m/" + big, nullptr,
       fmt::format(R"({{"jsonrpc":"2.0","id":4,"error":{{"code":-32601,"message":"m/{}"}}}})",
                   inner)},
  };
  // Each reply is read before the next line is sent. A server that stalls on one large line
  // therefore fails at that case, and SCOPED_TRACE names it.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const int id = static_cast<int>(i) + 1;
    pipe.send(mcp_request_line(id, cases[i].method, cases[i].params));
    EXPECT_EQ(pipe.reply_text(id), cases[i].expected);
  }
  // The unknown padding argument of about 4 MiB is ignored, and get_meeting still returns m1.
  const auto meeting =
      pipe.call(10, "tools/call",
                {{"name", "get_meeting"}, {"arguments", {{"meeting_id", "m1"}, {"padding", big}}}});
  EXPECT_EQ(meeting.at("result").at("structuredContent").at("id"), "m1");
  EXPECT_EQ(pipe.call(11, "ping").dump(), R"({"id":11,"jsonrpc":"2.0","result":{}})");
  const auto r = pipe.finish();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

} // namespace
} // namespace ovrin::test
