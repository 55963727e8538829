// Tools and resources of `ovrin mcp` over raw pipes: every error code and
// message, replies matched by id, and requests still answered at the end of
// input.
#include "support/fixture_db.hpp"
#include "support/mcp_pipe.hpp"
#include "support/process.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ovrin::test {
namespace {

using Json = nlohmann::json;

// Every test starts from the same two meetings. m1 has a title and the series s1. m2 has a title
// flagged as generated and an explicit start time.
class McpToolsE2e : public ::testing::Test {
protected:
  // The initializer uses m_dir, which works because m_dir is declared before m_db and is therefore
  // built first.
  McpToolsE2e() : m_db(m_dir.file("app.db")) {
    m_db.meeting("m1", {{"title", "Standup"}, {"series_id", "s1"}});
    m_db.meeting(
        "m2",
        {{"title", "Generated"}, {"title_is_default", 1}, {"started_at", "2024-01-05T09:00:00Z"}});
  }

  // Puts the initialize line first and ends every request with a line feed. No initialized
  // notification is sent, and the server does not need one.
  std::string session(const std::vector<std::string> &requests) {
    std::string input = mcp_initialize_line() + "\n";
    for (const auto &r : requests) {
      input += r + "\n";
    }
    return input;
  }

  TempDir m_dir;
  FixtureDb m_db;
};

// Builds the params of a tools/call request: the tool name plus its arguments.
Json call(std::string_view name, const Json &arguments) {
  return {{"name", name}, {"arguments", arguments}};
}

// All cases go to one server in a single input. Two things are worth noting. A tools/call without
// a name, or with non-object arguments, gets the same method-not-found error as an unknown method.
// A task object is refused with -32602 for a known tool but with -32603 for an unknown one.
TEST_F(McpToolsE2e, EveryErrorCodeAndMessage) {
  struct Case {
    std::string method;
    Json params;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"tools/call", {{"arguments", Json::object()}}, -32601, "tools/call"},
      {"tools/call", {{"name", "get_meeting"}, {"arguments", "m1"}}, -32601, "tools/call"},
      {"tools/call", call("missing_tool", Json::object()), -32602, "tool not found"},
      {"tools/call",
       {{"name", "get_meeting"}, {"task", Json::object()}},
       -32602,
       "Tool does not support task-based invocation"},
      {"tools/call",
       {{"name", "missing_tool"}, {"task", Json::object()}},
       -32603,
       "Task processing not implemented"},
      {"tools/call", call("get_meeting", Json::object()), -32602,
       "failed to deserialize parameters: missing field `meeting_id`"},
      {"tools/call", call("list_meetings", {{"limit", 20.5}}), -32602,
       "failed to deserialize parameters: invalid type: floating point `20.5`, expected u32"},
      {"tools/call", call("get_meeting", {{"meeting_id", "nope"}}), -32602,
       "meeting 'nope' not found"},
      {"tools/call", call("get_recurring_meeting_history", {{"meeting_id", "nope"}}), -32602,
       "meeting 'nope' not found"},
      {"resources/list", {{"cursor", "x"}}, -32602, "resource cursor must be an integer"},
      {"resources/list", {{"cursor", 1}}, -32601, "resources/list"},
      {"resources/read", Json::object(), -32601, "resources/read"},
      {"resources/read", {{"uri", "::"}}, -32602, "invalid Ovrin resource URI"},
      {"resources/read", {{"uri", "mailto:x@y"}}, -32602, "resource URI must use the ovrin scheme"},
      {"resources/read", {{"uri", "ovrin:"}}, -32602, "resource URI is missing a type"},
      {"resources/read",
       {{"uri", "ovrin://MEETINGS/m1"}},
       -32602,
       "unsupported Ovrin resource URI"},
      {"resources/read",
       {{"uri", "ovrin://meetings/m1/transcript?limit=-1"}},
       -32602,
       "transcript limit must be an integer"},
      {"resources/read",
       {{"uri", "ovrin://meetings/m1/transcript?offset=1.5"}},
       -32602,
       "transcript offset must be an integer"},
      {"resources/read", {{"uri", "ovrin://meetings/m9"}}, -32602, "meeting 'm9' not found"},
      {"prompts/get", {{"name", "x"}}, -32601, "prompts/get"},
  };
  std::vector<std::string> requests;
  int id = 1;
  for (const auto &c : cases) {
    requests.push_back(mcp_request_line(id++, c.method, c.params));
  }
  // Because the process still exits 0 with empty standard error, none of these errors ends the
  // server.
  const auto r = run_mcp(m_db.path(), session(requests));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  const auto replies = mcp_replies_by_id(r.out);
  // One more reply than there are cases: the initialize answer. Any extra or missing reply changes
  // the count.
  EXPECT_EQ(replies.size(), std::size(cases) + 1);
  id = 1;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    const auto key = std::to_string(id);
    const Json expected = {
        {"jsonrpc", "2.0"}, {"id", id++}, {"error", {{"code", c.code}, {"message", c.message}}}};
    // A missing reply is compared as a null Json. The case then fails under its own message
    // instead of at() throwing out of the test.
    EXPECT_EQ(replies.contains(key) ? replies.at(key) : Json(), expected);
  }
}

// The sessions table is dropped, so the list_meetings read fails. The tool reply carries -32603
// with the database's message, while the process itself still ends normally.
TEST_F(McpToolsE2e, DatabaseFailureIsAnInternalError) {
  m_db.drop_table("sessions");
  const auto r =
      run_mcp(m_db.path(), session({mcp_request_line(1, "tools/call", call("list_meetings", {}))}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(mcp_replies_by_id(r.out).at("1").at("error"),
            (Json{{"code", -32603},
                  {"message", "list meetings failed: error returned from database: (code: 1) no "
                              "such table: sessions"}}));
}

TEST_F(McpToolsE2e, ALongMeetingIdRanksFailuresLikeAShortOne) {
  // A missing meeting is not found only when every read succeeded, whatever
  // the length of its id; a failing read is a database failure.
  const std::string long_id(70000, 'q');
  const auto get = [&](int id) {
    return mcp_request_line(id, "tools/call", call("get_meeting", {{"meeting_id", long_id}}));
  };
  // On a healthy database the 70000-character id gets the ordinary not-found error, with the whole
  // id in the message.
  const auto healthy = run_mcp(m_db.path(), session({get(1)}));
  EXPECT_EQ(healthy.exit_code, 0);
  EXPECT_EQ(mcp_replies_by_id(healthy.out).at("1").at("error"),
            (Json{{"code", -32602}, {"message", "meeting '" + long_id + "' not found"}}));

  m_db.drop_table("session_documents");
  // Two identical calls are sent. The second shows that the server keeps answering after a failed
  // read, and that the failure is reported the same way each time.
  const auto broken = run_mcp(m_db.path(), session({get(1), get(2)}));
  EXPECT_EQ(broken.exit_code, 0);
  const auto replies = mcp_replies_by_id(broken.out);
  for (const char *id : {"1", "2"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(replies.at(id).at("error"),
              (Json{{"code", -32603},
                    {"message", "load meeting failed: error returned from database: (code: 1) no "
                                "such table: session_documents"}}));
  }
}

// m2's title is flagged as generated, so structuredContent shows it as an empty string. The input
// ends right after the call, yet the call is still answered.
TEST_F(McpToolsE2e, CallFollowedByEndOfInputIsStillAnswered) {
  const auto r = run_mcp(
      m_db.path(),
      session({mcp_request_line(1, "tools/call", call("get_meeting", {{"meeting_id", "m2"}}))}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  const auto reply = mcp_replies_by_id(r.out).at("1");
  EXPECT_EQ(reply.at("result").at("structuredContent").at("title"), "");
  // The text content block must equal dump() of structuredContent. That means it is the compact
  // serialization of the same object, with its keys in sorted order.
  EXPECT_EQ(reply.at("result").at("content").at(0).at("text"),
            reply.at("result").at("structuredContent").dump());
}

// Even ids call list_meetings and odd ids read the m1 resource. All 1000 requests are written
// before anything is read.
TEST_F(McpToolsE2e, ThousandRequestsAtOnceEachAnsweredOnce) {
  std::vector<std::string> requests;
  for (int i = 1; i <= 1000; ++i) {
    requests.push_back(
        i % 2 == 0 ? mcp_request_line(i, "tools/call", call("list_meetings", {{"limit", 1}}))
                   : mcp_request_line(i, "resources/read", {{"uri", "ovrin://meetings/m1"}}));
  }
  const auto r = run_mcp(m_db.path(), session(requests));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  const auto replies = mcp_replies_by_id(r.out);
  // 1001 replies means the initialize answer plus exactly one reply for each request, with no
  // duplicates, since the replies are keyed by id.
  ASSERT_EQ(replies.size(), 1001u);
  for (int i = 1; i <= 1000; ++i) {
    const auto &reply = replies.at(std::to_string(i));
    EXPECT_TRUE(reply.contains("result")) << reply.dump();
  }
}

// The 10 MiB request line carries an unknown argument, which get_meeting ignores. The ping after
// it shows that reading continues past the large line.
TEST_F(McpToolsE2e, TenMegabyteRequestLine) {
  const std::string padding(10 * 1024 * 1024, 'p');
  const auto line = mcp_request_line(1, "tools/call",
                                     call("get_meeting", {{"meeting_id", "m1"}, {"pad", padding}}));
  const auto r = run_mcp(m_db.path(), session({line, mcp_request_line(2, "ping")}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  const auto replies = mcp_replies_by_id(r.out);
  EXPECT_EQ(replies.at("1").at("result").at("structuredContent").at("id"), "m1");
  EXPECT_EQ(replies.at("2").at("result"), Json::object());
}

TEST_F(McpToolsE2e, RequestsBeforeInitializedNotificationAreServed) {
  McpPipe pipe(m_db.path());
  pipe.initialize();
  const auto tools = pipe.call(1, "tools/list");
  // Tools can be listed before the initialized notification arrives. The later resources/list
  // shows that the notification itself gets no reply, because the next line read is request 2's
  // answer.
  ASSERT_EQ(tools.at("result").at("tools").size(), 4u);
  pipe.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  const auto list = pipe.call(2, "resources/list");
  EXPECT_EQ(list.at("result").at("resources").size(), 2u);
  const auto r = pipe.finish();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

} // namespace
} // namespace ovrin::test
