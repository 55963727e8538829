/*
 * Exercises the line transport over real pipes: FdLineReader splitting bytes into lines, releasing
 * its buffer and calling an idle action, OutputQueue writing through FdLineWriter, and decode_line
 * sorting each incoming line into request, notification, response, skip or end. Pipe tests feed
 * the write end from a second thread and close it to signal end of input, after which read_line
 * returns no value.
 */
#include "mcp/message.hpp"
#include "mcp/output_queue.hpp"
#include "mcp/transport.hpp"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace ovrin::mcp {
namespace {

// Reads every line the reader gives for `input` written into a pipe.
std::vector<std::string> read_all(const std::string &input) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  // Feeding from another thread matters because a pipe holds only a limited amount, so writing a
  // large input before reading would block for good; writes go in pieces of at most 4096 bytes.
  std::thread feed([&] {
    std::size_t done = 0;
    while (done < input.size()) {
      const auto n =
          ::write(fds[1], input.data() + done, std::min<std::size_t>(4096, input.size() - done));
      if (n <= 0) {
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  FdLineReader reader(fds[0]);
  std::vector<std::string> lines;
  // Loops until read_line returns no value, which happens only after the feeder has closed its
  // end.
  while (auto line = reader.read_line()) {
    lines.emplace_back(*line);
  }
  feed.join();
  ::close(fds[0]);
  return lines;
}

TEST(McpTransport, LineFraming) {
  struct Case {
    const char *name;
    std::string input;
    std::vector<std::string> lines;
  };
  // Only one carriage return directly before a line feed is dropped, so "b\r\r\n" keeps one; a
  // lone carriage return stays inside the line; a last line without a line feed is still returned;
  // empty input gives no lines rather than one empty line.
  const Case cases[] = {
      {"plain lines", "a\nb\n", {"a", "b"}},
      {"one carriage return dropped", "a\r\nb\r\r\n", {"a", "b\r"}},
      {"empty lines kept", "\n\r\nx\n", {"", "", "x"}},
      {"last line without line feed", "a\nb", {"a", "b"}},
      {"carriage return alone stays", "a\rb\n", {"a\rb"}},
      {"nothing", "", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_all(c.input), c.lines);
  }
}

TEST(McpTransport, LongLinesHaveNoLimit) {
  // A 10 MiB line comes back whole, and its CRLF ending loses only the carriage return.
  const std::string big(10 * 1024 * 1024, 'x');
  const auto lines = read_all("a\n" + big + "\r\nb\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], big);
  EXPECT_EQ(lines[2], "b");
}

// After a line far longer than the others the reader gives the memory back.
TEST(McpTransport, BufferShrinksAfterALongLine) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The reader's capacity must grow to at least the 20 MiB line, then drop to at most 1 MiB once
  // the short line after it has been read.
  const std::string big(20 * 1024 * 1024, 'x');
  std::thread feed([&] {
    const std::string input = big + "\nsmall\n";
    std::size_t done = 0;
    while (done < input.size()) {
      const auto n = ::write(fds[1], input.data() + done, input.size() - done);
      if (n <= 0) {
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  FdLineReader reader(fds[0]);
  const auto first = reader.read_line();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size(), big.size());
  EXPECT_GE(reader.capacity(), big.size());
  const auto second = reader.read_line();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, "small");
  EXPECT_LE(reader.capacity(), 1024u * 1024u);
  EXPECT_FALSE(reader.read_line().has_value());
  feed.join();
  ::close(fds[0]);
}

// count_idle_run is passed as a plain function, so its count lives in a global that the test
// resets before use.
std::atomic<int> g_idle_runs{0};
void count_idle_run() { ++g_idle_runs; }

// The idle action runs once per silence of the input, on the reading thread,
// and not while lines keep coming.
TEST(McpTransport, IdleActionRunsOnceWhenTheInputIsSilent) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  g_idle_runs = 0;
  // Idle timeout of 50 ms; the feeder's 300 ms pause spans several timeouts, yet the count must
  // end at exactly one.
  FdLineReader reader(fds[0], &count_idle_run, std::chrono::milliseconds(50));
  ASSERT_EQ(::write(fds[1], "a\n", 2), 2);
  std::thread feed([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::write(fds[1], "b\n", 2), 2);
    ::close(fds[1]);
  });
  // "a" is already in the pipe, so it is returned with no silence and no idle run.
  EXPECT_EQ(reader.read_line(), std::optional<std::string_view>("a"));
  EXPECT_EQ(g_idle_runs, 0);
  EXPECT_EQ(reader.read_line(), std::optional<std::string_view>("b"));
  EXPECT_EQ(g_idle_runs, 1);
  EXPECT_FALSE(reader.read_line().has_value());
  feed.join();
  ::close(fds[0]);
}

TEST(McpTransport, WriterWritesWholeLinesInOrder) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string got;
  std::thread drain([&] {
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
      got.append(buf, static_cast<std::size_t>(n));
    }
  });
  {
    // The queue is destroyed at the end of the block, before the write end is closed, and the
    // expected text holds every line pushed before close; the line pushed after close never
    // reaches the pipe.
    OutputQueue queue(std::make_shared<FdLineWriter>(fds[1]));
    queue.push("one", Wait::never);
    queue.push(std::string(200000, 'y'), Wait::never);
    queue.push("three", Wait::never);
    queue.close();
    queue.push("after close", Wait::never);
  }
  ::close(fds[1]);
  drain.join();
  ::close(fds[0]);
  // Each line gets one line feed, and the 200000-byte line arrives unsplit between the others.
  EXPECT_EQ(got, "one\n" + std::string(200000, 'y') + "\nthree\n");
}

std::string kind_name(const DecodedLine &decoded) {
  if (const auto *r = std::get_if<ClientRequest>(&decoded)) {
    // Listed in the order of the alternatives of ClientRequest::kind, because index() picks the
    // name.
    const char *names[] = {"initialize",     "ping",           "tools/list",
                           "tools/call",     "resources/list", "resources/templates/list",
                           "resources/read", "prompts/list",   "completion/complete",
                           "unknown"};
    return std::string("request ") + names[r->kind.index()] + " " + r->id.dump();
  }
  if (const auto *n = std::get_if<ClientNotification>(&decoded)) {
    return "notification " + n->method + (n->cancelled ? " cancels " + n->cancelled->dump() : "");
  }
  if (std::holds_alternative<ClientResponse>(decoded)) {
    return "response";
  }
  // Any decoded line that is none of request, notification, response or skipped line prints "end".
  return std::holds_alternative<SkippedLine>(decoded) ? "skip" : "end";
}

TEST(McpDecode, Lines) {
  // Inside the params value these give 126 and 127 nested arrays; with the enclosing object that
  // is a depth of 127, which decodes, and 128, which ends the input.
  const std::string deep127 = std::string(126, '[') + std::string(126, ']');
  const std::string deep128 = std::string(127, '[') + std::string(127, ']');
  struct Case {
    std::string line;
    std::string kind;
  };
  // Ids must be numbers or strings and requests need jsonrpc "2.0"; unknown methods become unknown
  // requests, and tools/call with a task or resources/read with a non-string uri do too; vendor/x
  // is skipped even without jsonrpc, while notifications/tools/list_changed, and known methods
  // without jsonrpc, end; a cancel whose requestId is an array loses its target; a byte-order
  // mark, trailing NUL, invalid UTF-8, a lone surrogate escape or a second value end the input,
  // while surrounding spaces are allowed.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":1,"method":"ping"})", "request ping 1"},
      {R"({"jsonrpc":"2.0","id":"a","method":"ping","params":null})", "request ping \"a\""},
      {R"({"jsonrpc":"2.0","id":-3,"method":"tools/list","params":{"cursor":"x"}})",
       "request tools/list -3"},
      {R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"ping"})",
       "request ping 18446744073709551615"},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"n"}})",
       "request tools/call 1"},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"n","arguments":null}})",
       "request tools/call 1"},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"n","task":1}})",
       "request unknown 1"},
      {R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":5}})",
       "request unknown 1"},
      {R"({"jsonrpc":"2.0","id":1,"method":"resources/list","params":{"cursor":null}})",
       "request resources/list 1"},
      {R"({"jsonrpc":"2.0","id":1,"method":"x/y","params":"anything"})", "request unknown 1"},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", "end"},
      {R"({"jsonrpc":"2.0","id":true,"method":"ping"})", "end"},
      {R"({"jsonrpc":"2.0","id":1,"method":7})", "end"},
      {R"({"jsonrpc":"1.0","id":1,"method":"ping"})", "end"},
      {R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":"r"}})",
       "notification notifications/cancelled cancels \"r\""},
      {R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":[1]}})",
       "notification notifications/cancelled"},
      {R"({"jsonrpc":"2.0","method":"notifications/roots/list_changed"})",
       "notification notifications/roots/list_changed"},
      {R"({"jsonrpc":"2.0","method":"notifications/tools/list_changed"})", "end"},
      {R"({"jsonrpc":"2.0","method":"vendor/x"})", "skip"},
      {R"({"method":"vendor/x","params":5})", "skip"},
      {R"({"method":"notifications/initialized"})", "end"},
      {R"({"method":"ping"})", "end"},
      {R"({"jsonrpc":"2.0","id":4,"result":null})", "response"},
      {R"({"jsonrpc":"2.0","id":null,"error":{"code":-1,"message":"m"}})", "response"},
      {R"({"jsonrpc":"2.0","id":4,"error":{"code":"x","message":"m"}})", "end"},
      {R"({"jsonrpc":"2.0","id":4})", "end"},
      {"\xEF\xBB\xBF{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}", "end"},
      {std::string(R"({"jsonrpc":"2.0","id":1,"method":"ping"})") + '\0', "end"},
      {"{\"jsonrpc\":\"2.0\",\"id\":\"\xFF\",\"method\":\"ping\"}", "end"},
      {R"({"jsonrpc":"2.0","id":"\ud800","method":"ping"})", "end"},
      {R"(  {"jsonrpc":"2.0","id":1,"method":"ping"}  )", "request ping 1"},
      {R"({"jsonrpc":"2.0","id":1,"method":"ping"} {})", "end"},
      {R"({"jsonrpc":"2.0","id":1,"method":"x","params":)" + deep127 + "}", "request unknown 1"},
      {R"({"jsonrpc":"2.0","id":1,"method":"x","params":)" + deep128 + "}", "end"},
      {"", "end"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(kind_name(decode_line(c.line)), c.kind);
  }
}

} // namespace
} // namespace ovrin::mcp
