/*
 * Drives run_session with in-memory lines and checks every written response line, using the real
 * OvrinMcpServer for the handshake and default answers, and FakeHandler for timing, cancellation
 * and concurrency. run_lines pushes all input and closes the reader before the session starts, so
 * the session meets end of input right after the last line. Tests that must act mid-session run
 * run_session on a thread of their own and push lines, close the reader or release a writer while
 * it runs. Answers from concurrent tasks can arrive in any order, so most checks key the lines by
 * response id.
 */
#include "mcp/server.hpp"
#include "mcp/session.hpp"
#include "mcp_streams.hpp"

#include <algorithm>
#include <atomic>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace ovrin::mcp {
namespace {

using testing::BlockingWriter;
using testing::CollectWriter;
using testing::QueueReader;

// The initialize request every session here opens with; the handshake cases show that nothing else
// may come before it except ping and notifications outside the protocol.
constexpr const char *k_init =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
    R"("capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";
// The exact line the server writes for k_init; its protocol version differs from the one k_init
// asks for. Every comparison is on whole strings, so any change to the server info or instructions
// text must be made here too.
constexpr const char *k_init_reply =
    R"({"jsonrpc":"2.0","id":0,"result":{"protocolVersion":"2024-11-05","capabilities":)"
    R"({"resources":{},"tools":{}},"serverInfo":{"name":"ovrin","version":"0.1.0"},)"
    R"("instructions":"Read-only, local access to Ovrin meeting data. Start with list_meetings )"
    R"(to resolve a meeting_id, then call get_meeting for notes, summaries, participants, and )"
    R"(action items. Request transcript pages with get_meeting_transcript and continue with )"
    R"(pagination.next_offset; each page is capped at 500 words. Use )"
    R"(get_recurring_meeting_history for series context. Never invent meeting ids, access SQLite )"
    R"(directly, or claim a write occurred: every tool is idempotent and performs no writes."}})";

// Builds a request line; params is pasted in as raw text and must already be JSON, and empty
// params omits the key. For example, req(1, "ping") gives
// {"jsonrpc":"2.0","id":1,"method":"ping"}.
std::string req(int id, const std::string &method, const std::string &params = "") {
  if (params.empty()) {
    return fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"{}"}})", id, method);
  }
  return fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"{}","params":{}}})", id, method,
                     params);
}

// What one finished session leaves: run_session's result and every line written, in write order.
struct Outcome {
  std::expected<void, SessionError> result;
  std::vector<std::string> lines;
};

// All lines are queued and the reader closed before run_session runs, so the session returns only
// after its drain, and the lines are taken after that.
Outcome run_lines(const std::vector<std::string> &input,
                  std::shared_ptr<const RequestHandler> handler, SessionOptions options = {}) {
  QueueReader reader;
  auto writer = std::make_shared<CollectWriter>();
  for (const auto &line : input) {
    reader.push(line);
  }
  reader.close();
  auto result = run_session(reader, writer, std::move(handler), options);
  return Outcome{std::move(result), writer->lines()};
}

// The real server, given a null pointer in place of a database, for tests whose expected replies
// come without reading meeting data.
std::shared_ptr<const RequestHandler> server() { return std::make_shared<OvrinMcpServer>(nullptr); }

// Lines keyed by the id of the response they carry.
std::map<std::string, std::string> by_id(const std::vector<std::string> &lines) {
  // The id is kept as JSON text, so numeric 1 becomes "1" and string "s-1" keeps its quotes, and
  // the two cannot collide.
  std::map<std::string, std::string> out;
  for (const auto &line : lines) {
    const auto id = nlohmann::json::parse(line).at("id").dump();
    EXPECT_FALSE(out.contains(id)) << "answered twice: " << id;
    out[id] = line;
  }
  return out;
}

// Each case runs a session of its own. Failing cases expect no output and a start-stage error. A
// rejected line is echoed re-serialized with its keys in sorted order, not as the raw input.
TEST(McpHandshake, Cases) {
  struct Case {
    const char *name;
    std::vector<std::string> input;
    std::vector<std::string> output;
    std::optional<std::string> start_error;
  };
  // The same tools/list line serves as the premature request, so its serialized form shows up in
  // the expected error.
  const std::string tools_list = req(1, "tools/list");
  const Case cases[] = {
      {"initialize answered whatever version is asked", {k_init}, {k_init_reply}, std::nullopt},
      {"ping before initialize",
       {req(7, "ping"), k_init},
       {R"({"jsonrpc":"2.0","id":7,"result":{}})", k_init_reply},
       std::nullopt},
      {"input ends first", {}, {}, "connection closed: initialize request"},
      {"undecodable line first", {"not json"}, {}, "connection closed: initialize request"},
      {"empty line first", {""}, {}, "connection closed: initialize request"},
      {"another request first",
       {tools_list, k_init},
       {},
       R"(expect initialized request, but received: {"id":1,"jsonrpc":"2.0","method":"tools/list"})"},
      {"initialized notification first",
       {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", k_init},
       {},
       R"(expect initialized request, but received: {"jsonrpc":"2.0","method":"notifications/initialized"})"},
      {"a response first",
       {R"({"jsonrpc":"2.0","id":3,"result":{}})"},
       {},
       R"(expect initialized request, but received: {"id":3,"jsonrpc":"2.0","result":{}})"},
      {"initialize whose params do not fit",
       {R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})"},
       {},
       R"(expect initialized request, but received: {"id":0,"jsonrpc":"2.0","method":"initialize","params":{}})"},
      {"notification outside the protocol skipped",
       {R"({"method":"vendor/hello"})", k_init},
       {k_init_reply},
       std::nullopt},
  };
  // SCOPED_TRACE tags any failure with the case name, because all cases share one loop.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = run_lines(c.input, server());
    EXPECT_EQ(outcome.lines, c.output);
    if (c.start_error) {
      ASSERT_FALSE(outcome.result.has_value());
      EXPECT_EQ(outcome.result.error().stage, SessionError::Stage::start);
      EXPECT_EQ(outcome.result.error().message, *c.start_error);
    } else {
      EXPECT_TRUE(outcome.result.has_value());
    }
  }
}

// Every case goes through one session after a single handshake. Since answers may leave in any
// order, they are matched by id. A request with malformed params, such as tools/call without a
// name or with array arguments, or ping with array params, gets the same -32601 reply as an
// unknown method. A second initialize is answered with the same reply.
TEST(McpDefaultAnswers, AfterTheHandshake) {
  struct Case {
    std::string request;
    std::string reply;
  };
  // Expected method-not-found reply: code -32601 with the method name as its message.
  const auto not_found = [](int id, const char *method) {
    return fmt::format(R"({{"jsonrpc":"2.0","id":{},"error":{{"code":-32601,"message":"{}"}}}})",
                       id, method);
  };
  const std::string complete_params =
      R"({"ref":{"type":"ref/prompt","name":"p"},"argument":{"name":"a","value":"b"}})";
  const Case cases[] = {
      {req(1, "ping"), R"({"jsonrpc":"2.0","id":1,"result":{}})"},
      {req(2, "prompts/list"), R"({"jsonrpc":"2.0","id":2,"result":{"prompts":[]}})"},
      {req(3, "completion/complete", complete_params),
       R"({"jsonrpc":"2.0","id":3,"result":{"completion":{"values":[]}}})"},
      {req(4, "prompts/get", R"({"name":"x"})"), not_found(4, "prompts/get")},
      {req(5, "logging/setLevel", R"({"level":"info"})"), not_found(5, "logging/setLevel")},
      {req(6, "resources/subscribe", R"({"uri":"ovrin://meetings/m1"})"),
       not_found(6, "resources/subscribe")},
      {req(7, "resources/unsubscribe", R"({"uri":"ovrin://meetings/m1"})"),
       not_found(7, "resources/unsubscribe")},
      {req(8, "tasks/get"), not_found(8, "tasks/get")},
      {req(9, "tasks/list"), not_found(9, "tasks/list")},
      {req(10, "tasks/result"), not_found(10, "tasks/result")},
      {req(11, "tasks/cancel"), not_found(11, "tasks/cancel")},
      {req(12, "vendor/anything"), not_found(12, "vendor/anything")},
      {req(13, "tools/call", R"({"arguments":{}})"), not_found(13, "tools/call")},
      {req(14, "tools/call", R"({"name":"get_meeting","arguments":[]})"),
       not_found(14, "tools/call")},
      {req(15, "resources/read", "{}"), not_found(15, "resources/read")},
      {req(16, "resources/list", R"({"cursor":20})"), not_found(16, "resources/list")},
      {req(17, "completion/complete", "{}"), not_found(17, "completion/complete")},
      {req(18, "ping", "[1]"), not_found(18, "ping")},
      {R"({"jsonrpc":"2.0","id":"s-1","method":"ping"})",
       R"({"jsonrpc":"2.0","id":"s-1","result":{}})"},
      {k_init, k_init_reply},
  };
  // The leading notifications, the response with id 99 and the notification without jsonrpc all
  // produce no line; the size check below would catch any reply to them.
  std::vector<std::string> input = {k_init};
  // Notifications and responses are taken in silence between the requests.
  input.push_back(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  input.push_back(R"({"jsonrpc":"2.0","method":"notifications/progress","params":{}})");
  input.push_back(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{}})");
  input.push_back(R"({"jsonrpc":"2.0","id":99,"result":{}})");
  input.push_back(R"({"method":"vendor/note","params":[1,2]})");
  for (const auto &c : cases) {
    input.push_back(c.request);
  }
  const auto outcome = run_lines(input, server());
  ASSERT_TRUE(outcome.result.has_value());
  ASSERT_FALSE(outcome.lines.empty());
  EXPECT_EQ(outcome.lines.front(), k_init_reply);
  // The first line must be the handshake reply, and the rest are keyed by id; by_id also fails on
  // any id answered twice.
  const auto answers =
      by_id(std::vector<std::string>(outcome.lines.begin() + 1, outcome.lines.end()));
  // Equal counts mean no request went unanswered and nothing that was not a request got a line.
  EXPECT_EQ(answers.size(), std::size(cases));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.request);
    const auto id = nlohmann::json::parse(c.request).at("id").dump();
    // A missing answer compares as an empty string, so the failure message still shows the
    // expected reply.
    EXPECT_EQ(answers.contains(id) ? answers.at(id) : "", c.reply);
  }
}

// Each of these lines ends reading, yet the session still returns success: ping 1, before it, is
// answered, and ping 2, after it, is never read. Among them are an empty line, truncated JSON, an
// array, a request without jsonrpc, a notification and a fractional id.
TEST(McpService, UndecodableLineEndsTheInput) {
  const char *lines[] = {"",
                         "{",
                         "[]",
                         R"({"id":1,"method":"ping"})",
                         R"({"jsonrpc":"2.0","method":"notifications/message"})",
                         R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})"};
  for (const char *stop : lines) {
    SCOPED_TRACE(stop);
    const auto outcome = run_lines({k_init, req(1, "ping"), stop, req(2, "ping")}, server());
    ASSERT_TRUE(outcome.result.has_value());
    const auto answers = by_id(outcome.lines);
    EXPECT_TRUE(answers.contains("1"));
    EXPECT_FALSE(answers.contains("2"));
  }
}

// Answers after a delay the request names; blocks on "hold" until released;
// tells on "watch" whether its stop token was requested. "ping" is answered
// on the reader, everything else as a task of its own.
class FakeHandler final : public RequestHandler {
public:
  // Only ping runs on the reader thread; every other method, initialize included, becomes a task
  // of its own.
  Execution execution(const ClientRequest &request) const override {
    return request.method == "ping" ? Execution::on_reader : Execution::own_task;
  }
  Reply handle(ClientRequest &request, std::stop_token stop) const override {
    if (request.method == "initialize") {
      return nlohmann::ordered_json::object();
    }
    // slow takes 300 ms, long enough to be overtaken by a quick request or still be running when
    // the input ends.
    if (request.method == "slow") {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The predicate is checked under the lock, so a release that came before the wait is not
    // missed.
    if (request.method == "hold") {
      std::unique_lock lock(m_mutex);
      m_cv.wait(lock, [&] { return m_released; });
    }
    if (request.method == "watch") {
      // Polls the token for up to about one second (100 steps of 10 ms) and reports whether a stop
      // was asked.
      for (int i = 0; i < 100 && !stop.stop_requested(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return nlohmann::ordered_json{{"cancelled", stop.stop_requested()}};
    }
    // Counts only requests that reach the end: not initialize and not watch, but slow, hold, ping
    // and any other method.
    ++m_calls;
    return nlohmann::ordered_json{{"method", request.method}};
  }
  // The flag stays set, so a hold that starts after release passes at once.
  void release() const {
    {
      std::lock_guard lock(m_mutex);
      m_released = true;
    }
    m_cv.notify_all();
  }
  // Atomic, because many tasks can finish at the same time.
  mutable std::atomic<int> m_calls = 0;

private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_cv;
  mutable bool m_released = false;
};

// The reader is closed right after slow is queued, so the input ends while slow still sleeps; its
// answer must still be written.
TEST(McpService, RequestsInFlightAreAnsweredAfterTheInputEnds) {
  auto handler = std::make_shared<FakeHandler>();
  const auto outcome = run_lines({k_init, req(1, "slow")}, handler);
  ASSERT_TRUE(outcome.result.has_value());
  ASSERT_EQ(outcome.lines.size(), 2u);
  EXPECT_EQ(outcome.lines[1], R"({"jsonrpc":"2.0","id":1,"result":{"method":"slow"}})");
}

// With a 100 ms drain, run_session has to give up on the held request and return well within two
// seconds. Once released, the late hold answer must not show up even after 50 ms more, so the only
// lines are the handshake reply and quick's answer.
TEST(McpService, AnswersLaterThanTheDrainTimeAreNeverWritten) {
  auto handler = std::make_shared<FakeHandler>();
  SessionOptions options;
  options.drain_timeout = std::chrono::milliseconds(100);
  QueueReader reader;
  auto writer = std::make_shared<CollectWriter>();
  for (const auto &line : {std::string(k_init), req(1, "hold"), req(2, "quick")}) {
    reader.push(line);
  }
  reader.close();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(run_session(reader, writer, handler, options).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  handler->release();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto lines = writer->lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], R"({"jsonrpc":"2.0","id":2,"result":{"method":"quick"}})");
}

// slow sleeps 300 ms and quick does not, so quick's answer is written first even though it was
// read second.
TEST(McpService, ResponsesLeaveInCompletionOrder) {
  auto handler = std::make_shared<FakeHandler>();
  const auto outcome = run_lines({k_init, req(1, "slow"), req(2, "quick")}, handler);
  ASSERT_EQ(outcome.lines.size(), 3u);
  EXPECT_EQ(outcome.lines[1], R"({"jsonrpc":"2.0","id":2,"result":{"method":"quick"}})");
  EXPECT_EQ(outcome.lines[2], R"({"jsonrpc":"2.0","id":1,"result":{"method":"slow"}})");
}

// Both watch requests are queued before the session starts. Waiting for the handshake line means
// the session is running before the cancel for id 5 arrives. Only request 5's token is stopped;
// request 6 runs its full second and reports false, and join waits for it.
TEST(McpService, CancelledNotificationStopsTheRequestToken) {
  auto handler = std::make_shared<FakeHandler>();
  QueueReader reader;
  auto writer = std::make_shared<CollectWriter>();
  reader.push(k_init);
  reader.push(req(5, "watch"));
  reader.push(req(6, "watch"));
  std::thread session([&] { EXPECT_TRUE(run_session(reader, writer, handler).has_value()); });
  ASSERT_EQ(writer->wait_for(1).size(), 1u);
  reader.push(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":5}})");
  reader.close();
  session.join();
  const auto answers = by_id(writer->lines());
  EXPECT_EQ(answers.at("5"), R"({"jsonrpc":"2.0","id":5,"result":{"cancelled":true}})");
  EXPECT_EQ(answers.at("6"), R"({"jsonrpc":"2.0","id":6,"result":{"cancelled":false}})");
}

// The 40 hold tasks block, while ping, run on the reader, is answered at once, so it is the second
// line written.
TEST(McpService, RequestsOnTheReaderAreAnsweredWhileTasksWait) {
  auto handler = std::make_shared<FakeHandler>();
  QueueReader reader;
  auto writer = std::make_shared<CollectWriter>();
  reader.push(k_init);
  // More waiting tasks than the machine has threads.
  for (int id = 1; id <= 40; ++id) {
    reader.push(req(id, "hold"));
  }
  reader.push(req(41, "ping"));
  std::thread session([&] { EXPECT_TRUE(run_session(reader, writer, handler).has_value()); });
  const auto early = writer->wait_for(2);
  ASSERT_EQ(early.size(), 2u);
  EXPECT_EQ(early[1], R"({"jsonrpc":"2.0","id":41,"result":{"method":"ping"}})");
  // The input ends while every task still waits; each is answered once.
  reader.close();
  // The 50 ms pause lets the session see end of input while all holds still block, before they are
  // released.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  handler->release();
  session.join();
  const auto answers = by_id(writer->lines());
  // 42 lines: the handshake reply, 40 holds and one ping.
  EXPECT_EQ(answers.size(), 42u);
  for (int id = 1; id <= 40; ++id) {
    EXPECT_EQ(answers.at(std::to_string(id)),
              fmt::format(R"({{"jsonrpc":"2.0","id":{},"result":{{"method":"hold"}}}})", id));
  }
}

// Only 2 threads for 12 requests of 300 ms each, so most of them are still queued when the input
// ends. All 13 lines and 12 handler calls show that queued requests still run during the drain.
TEST(McpService, RequestsWaitingForAThreadAreStillAnsweredInTheDrain) {
  auto handler = std::make_shared<FakeHandler>();
  SessionOptions options;
  options.tasks.max_threads = 2;
  std::vector<std::string> input = {k_init};
  for (int id = 1; id <= 12; ++id) {
    input.push_back(req(id, "slow"));
  }
  const auto outcome = run_lines(input, handler, options);
  ASSERT_TRUE(outcome.result.has_value());
  const auto answers = by_id(outcome.lines);
  EXPECT_EQ(answers.size(), 13u);
  EXPECT_EQ(handler->m_calls.load(), 12);
}

// BlockingWriter(1) lets the handshake reply through and then blocks every write. The session must
// still return within two seconds with a 200 ms drain, must not keep the handler alive through a
// blocked write, and, once released, the one blocked write completes and nothing more is written.
TEST(McpService, DrainEndsOnTimeWhenTheOutputIsBlocked) {
  struct Case {
    const char *name;
    std::vector<std::string> requests; // after the initialize answer is out
  };
  const Case cases[] = {
      {"a task blocked in its write", {req(1, "quick")}},
      {"the writer thread blocked", {req(1, "ping"), req(2, "quick"), req(3, "quick")}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.drain_timeout = std::chrono::milliseconds(200);
    QueueReader reader;
    // The initialize answer goes out; then nobody reads.
    auto writer = std::make_shared<BlockingWriter>(1);
    auto handler = std::make_shared<FakeHandler>();
    // Used below to check that no part of the session still owns the handler once run_session has
    // returned.
    const std::weak_ptr<FakeHandler> alive = handler;
    reader.push(k_init);
    std::chrono::steady_clock::duration took{};
    // The handler is moved into the thread and then into run_session, so the test holds no strong
    // reference that would hide a leak.
    std::thread session([&, handler = std::move(handler)]() mutable {
      const auto started = std::chrono::steady_clock::now();
      EXPECT_TRUE(run_session(reader, writer, std::move(handler), options).has_value());
      took = std::chrono::steady_clock::now() - started;
    });
    // Waits up to about two seconds (400 steps of 5 ms) for the handshake reply, then 20 ms more
    // before the requests arrive.
    for (int i = 0; i < 400 && writer->lines().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const auto &line : c.requests) {
      reader.push(line);
    }
    reader.close();
    session.join();
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_EQ(writer->lines().size(), 1u);
    // Whoever was left blocked in a write holds no part of the server.
    EXPECT_TRUE(alive.expired());
    // It ends once its write returns, writing nothing more.
    writer->release();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The blocked write finishes after release, adding exactly one line; any further line would
    // mean a write after the session ended.
    EXPECT_EQ(writer->lines().size(), 2u);
  }
}

// 1000 concurrent quick requests must each get exactly one reply, with the right id, and exactly
// 1000 handler calls.
TEST(McpService, ManyRequestsAtOnceAreEachAnsweredOnce) {
  auto handler = std::make_shared<FakeHandler>();
  std::vector<std::string> input = {k_init};
  for (int i = 1; i <= 1000; ++i) {
    input.push_back(req(i, "quick"));
  }
  const auto outcome = run_lines(input, handler);
  ASSERT_TRUE(outcome.result.has_value());
  const auto answers =
      by_id(std::vector<std::string>(outcome.lines.begin() + 1, outcome.lines.end()));
  EXPECT_EQ(answers.size(), 1000u);
  EXPECT_EQ(handler->m_calls.load(), 1000);
  for (int i = 1; i <= 1000; ++i) {
    EXPECT_EQ(answers.at(std::to_string(i)),
              fmt::format(R"({{"jsonrpc":"2.0","id":{},"result":{{"method":"quick"}}}})", i));
  }
}

} // namespace
} // namespace ovrin::mcp
