// The MCP server under load: one session over real pipes on a database of
// 100 000 meetings, `ping` and `tools/call get_meeting` sent one after another
// and then with 32 requests in flight, beside the same get_meeting called
// in-process and the floor of a line echoed over two pipes by a bare thread.
//
// The database is generated once into ./mcp-bench-100k.db (or the path in
// OVRIN_BENCH_DB) with the sqlite3 shell and reused by later runs.
//
// With OVRIN_BENCH_LONG_DB naming the database of scripts/gen-bench-db, also
// the transcript page of its 100 000-word meeting over the pipes beside the
// page's transcript statement run bare in-process, the same statement through
// the pool, and the page's access call and tool handler in-process, p50 of
// each.
#include "mcp/server.hpp"
#include "mcp/session.hpp"
#include "mcp/tools.hpp"
#include "mcp/transport.hpp"
#include "ovrin/agent_access/json_writer.hpp"
#include "ovrin/agent_access/meeting_load.hpp"
#include "ovrin/agent_access/transcript_pages.hpp"
#include "ovrin/db_app/session_ops.hpp"
#include "ovrin/heap_release/heap_release.hpp"
#include "statements.hpp"

#include <sqlite3.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int k_meetings = 100000;
constexpr int k_requests = 2000;

std::string bench_db_path() {
  const char *path = std::getenv("OVRIN_BENCH_DB");
  return path != nullptr ? path : "mcp-bench-100k.db";
}

// Each meeting gets a note, two participants and two action items.
std::string generator_sql() {
  std::ifstream schema(std::string(OVRIN_SOURCE_DIR) + "/tests/fixtures/schema.sql");
  std::stringstream sql;
  sql << schema.rdbuf();
  sql << fmt::format(R"(
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {0})
INSERT INTO sessions SELECT printf('m%06d', i), 'w', 'u', printf('Meeting %d', i), i % 7 = 0,
  'meeting', 'done', strftime('%Y-%m-%dT%H:%M:%SZ', '2020-01-01', printf('+%d minutes', i * 30)),
  strftime('%Y-%m-%dT%H:%M:%SZ', '2020-01-01', printf('+%d minutes', i * 30)),
  strftime('%Y-%m-%dT%H:%M:%SZ', '2020-01-01', printf('+%d minutes', i * 30)), '', 'UTC', 'en',
  '', '', '', printf('s%d', i % 1000), '[]', '{{}}', '', '', '{{}}', NULL FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {0})
INSERT INTO session_documents SELECT printf('d%06d', i), 'w', printf('m%06d', i), 'note', '',
  'Notes', 'markdown', printf('## Agenda\n\n- item %d\n- follow up', i), '', '{{}}', 0, 'u', 'u',
  '2020-01-01T00:00:00Z', '2020-01-01T00:00:00Z', NULL FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {1})
INSERT INTO session_participants SELECT printf('p%06d', i), 'w', 'u', printf('m%06d', (i + 1) / 2),
  '', printf('Person %d', i), printf('p%d@example.com', i), 'attendee', 'calendar', '{{}}',
  '2020-01-01T00:00:00Z', '2020-01-01T00:00:00Z', NULL FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {1})
INSERT INTO action_items SELECT printf('a%06d', i), 'w', printf('m%06d', (i + 1) / 2), 'note', '',
  i, '', 'open', printf('Do thing %d', i), '{{}}', '', NULL, 'u', 'u', '{{}}',
  '2020-01-01T00:00:00Z', '2020-01-01T00:00:00Z', NULL FROM n;
COMMIT;
)",
                     k_meetings, 2 * k_meetings);
  return sql.str();
}

std::shared_ptr<ovrin::db_core::Db> open_bench_db() {
  const auto path = bench_db_path();
  if (!std::filesystem::exists(path)) {
    const auto tmp = path + ".tmp";
    std::filesystem::remove(tmp);
    FILE *shell = ::popen(fmt::format("sqlite3 '{}'", tmp).c_str(), "w");
    const auto sql = generator_sql();
    std::fwrite(sql.data(), 1, sql.size(), shell);
    if (::pclose(shell) != 0) {
      std::fprintf(stderr, "generating %s failed\n", path.c_str());
      std::exit(1);
    }
    std::filesystem::rename(tmp, path);
  }
  auto db = ovrin::db_core::Db::connect_local_read_only(path);
  if (!db) {
    std::fprintf(stderr, "open %s: %s\n", path.c_str(), db.error().message().c_str());
    std::exit(1);
  }
  return std::make_shared<ovrin::db_core::Db>(std::move(*db));
}

std::string meeting_id(std::mt19937 &rng) {
  return fmt::format("m{:06}", std::uniform_int_distribution<int>(1, k_meetings)(rng));
}

// A session served on its own thread over two pipes, like `ovrin mcp`.
class PipeSession {
public:
  explicit PipeSession(std::shared_ptr<ovrin::db_core::Db> db) {
    int to_server[2];
    int from_server[2];
    if (::pipe(to_server) != 0 || ::pipe(from_server) != 0) {
      std::abort();
    }
    m_in = to_server[1];
    m_out = from_server[0];
    m_thread = std::thread([db = std::move(db), rfd = to_server[0], wfd = from_server[1]] {
      ovrin::mcp::FdLineReader reader(rfd);
      (void)ovrin::mcp::run_session(reader, std::make_shared<ovrin::mcp::FdLineWriter>(wfd),
                                    std::make_shared<ovrin::mcp::OvrinMcpServer>(db));
      ::close(rfd);
      ::close(wfd);
    });
    m_reader.emplace(m_out);
    send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":)"
         R"("2024-11-05","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})");
    (void)m_reader->read_line();
  }
  ~PipeSession() {
    ::close(m_in);
    while (m_reader->read_line()) {
    }
    m_thread.join();
    ::close(m_out);
  }
  void send(const std::string &line) {
    const std::string bytes = line + "\n";
    std::size_t done = 0;
    while (done < bytes.size()) {
      const auto n = ::write(m_in, bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        std::abort();
      }
      done += static_cast<std::size_t>(n);
    }
  }
  void ping(int id) { send(fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"ping"}})", id)); }
  void call(int id, const std::string &meeting) {
    send(fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":)"
                     R"("get_meeting","arguments":{{"meeting_id":"{}"}}}}}})",
                     id, meeting));
  }
  // The id of the next reply.
  int next_reply() {
    const auto line = m_reader->read_line();
    if (!line || line->find("\"error\"") != std::string::npos) {
      std::abort();
    }
    const auto start = line->find("\"id\":") + 5;
    return std::atoi(std::string(line->substr(start)).c_str());
  }

private:
  int m_in = -1;
  int m_out = -1;
  std::thread m_thread;
  std::optional<ovrin::mcp::FdLineReader> m_reader;
};

void report(benchmark::State &state, std::vector<double> latencies_us, double seconds) {
  std::sort(latencies_us.begin(), latencies_us.end());
  const auto at = [&](double q) {
    return latencies_us[static_cast<std::size_t>(q * static_cast<double>(latencies_us.size() - 1))];
  };
  state.counters["requests_per_s"] = static_cast<double>(latencies_us.size()) / seconds;
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
}

// The floor of a round trip over pipes: a bare thread reads each line with the
// server's line reader and writes a reply line at once, with no decoding,
// dispatch or writer thread.
void BM_PipeEchoFloor(benchmark::State &state) {
  int to_echo[2];
  int from_echo[2];
  if (::pipe(to_echo) != 0 || ::pipe(from_echo) != 0) {
    std::abort();
  }
  std::thread echo([rfd = to_echo[0], wfd = from_echo[1]] {
    ovrin::mcp::FdLineReader reader(rfd);
    ovrin::mcp::FdLineWriter writer(wfd);
    while (auto line = reader.read_line()) {
      (void)writer.write_line(R"({"jsonrpc":"2.0","id":1,"result":{}})");
    }
    ::close(rfd);
    ::close(wfd);
  });
  ovrin::mcp::FdLineReader replies(from_echo[0]);
  const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                           "\n";
  std::vector<double> latencies;
  const auto start = Clock::now();
  for (auto _ : state) {
    const auto begin = Clock::now();
    if (::write(to_echo[1], ping.data(), ping.size()) != static_cast<ssize_t>(ping.size())) {
      std::abort();
    }
    (void)replies.read_line();
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
  }
  ::close(to_echo[1]);
  echo.join();
  ::close(from_echo[0]);
  report(state, std::move(latencies), std::chrono::duration<double>(Clock::now() - start).count());
}

// The round trip of a request that does no work: transport, dispatch and the
// writer.
void BM_McpPingSequential(benchmark::State &state) {
  auto db = open_bench_db();
  PipeSession session(db);
  std::vector<double> latencies;
  const auto start = Clock::now();
  int id = 1;
  for (auto _ : state) {
    const auto begin = Clock::now();
    session.ping(id++);
    (void)session.next_reply();
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
  }
  report(state, std::move(latencies), std::chrono::duration<double>(Clock::now() - start).count());
}

void run_calls(benchmark::State &state, int in_flight) {
  auto db = open_bench_db();
  std::mt19937 rng(42);
  for (auto _ : state) {
    PipeSession session(db);
    std::map<int, Clock::time_point> sent;
    std::vector<double> latencies;
    latencies.reserve(k_requests);
    int next = 1;
    const auto start = Clock::now();
    while (latencies.size() < k_requests) {
      while (next <= k_requests && static_cast<int>(sent.size()) < in_flight) {
        sent[next] = Clock::now();
        session.call(next++, meeting_id(rng));
      }
      const int id = session.next_reply();
      const auto done = Clock::now();
      latencies.push_back(std::chrono::duration<double, std::micro>(done - sent.at(id)).count());
      sent.erase(id);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    report(state, std::move(latencies), seconds);
  }
}

void BM_McpGetMeetingSequential(benchmark::State &state) { run_calls(state, 1); }
void BM_McpGetMeeting32InFlight(benchmark::State &state) { run_calls(state, 32); }

void BM_GetMeetingInProcess(benchmark::State &state) {
  auto db = open_bench_db();
  std::mt19937 rng(42);
  std::vector<double> latencies;
  const auto start = Clock::now();
  for (auto _ : state) {
    const auto begin = Clock::now();
    auto meeting = ovrin::agent_access::get_meeting(*db, {meeting_id(rng)});
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    if (!meeting) {
      state.SkipWithError(meeting.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(meeting);
  }
  report(state, std::move(latencies), std::chrono::duration<double>(Clock::now() - start).count());
}

// The tool handler in-process: the access call plus the JSON result and line.
void BM_GetMeetingToolInProcess(benchmark::State &state) {
  auto db = open_bench_db();
  const ovrin::mcp::OvrinMcpServer server(db);
  std::mt19937 rng(42);
  std::vector<double> latencies;
  const auto start = Clock::now();
  for (auto _ : state) {
    const auto begin = Clock::now();
    auto reply = server.get_meeting({meeting_id(rng)});
    auto line = ovrin::mcp::response_line(1, std::move(reply));
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    benchmark::DoNotOptimize(line);
  }
  report(state, std::move(latencies), std::chrono::duration<double>(Clock::now() - start).count());
}

// The reply of one loaded meeting alone, without the reads: the title
// blanking, the structured tool result and the response line, written from
// the record (`text`) or through its generic JSON value (`value`, the path of
// the other tools).
void render_reply(benchmark::State &state, bool through_value) {
  auto db = open_bench_db();
  auto meeting = ovrin::agent_access::get_meeting(*db, {"m000002"});
  if (!meeting) {
    state.SkipWithError(meeting.error().message().c_str());
    return;
  }
  std::vector<double> latencies;
  const auto start = Clock::now();
  for (auto _ : state) {
    const auto begin = Clock::now();
    auto blanked = ovrin::agent_access::Meeting::without_automatic_title(*meeting);
    ovrin::mcp::Reply reply;
    if (through_value) {
      reply = ovrin::mcp::record_result(blanked);
    } else {
      std::string json;
      (void)ovrin::agent_access::append_generic_json(json, blanked);
      reply = ovrin::mcp::structured_result_text(json);
    }
    auto line = ovrin::mcp::response_line(1, std::move(reply));
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    benchmark::DoNotOptimize(line);
  }
  report(state, std::move(latencies), std::chrono::duration<double>(Clock::now() - start).count());
}

void BM_GetMeetingReplyFromText(benchmark::State &state) { render_reply(state, false); }
void BM_GetMeetingReplyFromValue(benchmark::State &state) { render_reply(state, true); }

// The allocator as `ovrin mcp` sets it, before any thread starts, so that the
// transcript benchmarks reuse SQLite's large blocks as the server does.
const bool k_memory_prepared = [] {
  ovrin::heap_release::keep_freed_memory();
  return true;
}();

const char *long_db_path(benchmark::State &state) {
  const char *path = std::getenv("OVRIN_BENCH_LONG_DB");
  if (path == nullptr || *path == '\0') {
    state.SkipWithError("OVRIN_BENCH_LONG_DB is not set; generate it with scripts/gen-bench-db");
    return nullptr;
  }
  return path;
}

// The pool on the long database, or nothing (the benchmark then skipped with
// the reason).
std::optional<ovrin::db_core::Db> open_long_db(benchmark::State &state) {
  const char *path = long_db_path(state);
  if (path == nullptr) {
    return std::nullopt;
  }
  auto db = ovrin::db_core::Db::connect_local_read_only(path);
  if (!db) {
    state.SkipWithError(db.error().message().c_str());
    return std::nullopt;
  }
  return std::move(*db);
}

// tools/call get_meeting_transcript of bench-target, words 50 000 to 50 499,
// one request after another over the pipes.
void BM_McpTranscriptPageSequential(benchmark::State &state) {
  auto db = open_long_db(state);
  if (!db) {
    return;
  }
  PipeSession session(std::make_shared<ovrin::db_core::Db>(std::move(*db)));
  std::vector<double> latencies;
  const auto start = Clock::now();
  int id = 1;
  for (auto _ : state) {
    const auto sent = Clock::now();
    session.send(
        fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":)"
                    R"("get_meeting_transcript","arguments":{{"meeting_id":"bench-target",)"
                    R"("offset":50000,"limit":500}}}}}})",
                    id++));
    (void)session.next_reply();
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
  }
  report(state, std::move(latencies), std::chrono::duration<double>(Clock::now() - start).count());
}

// The floor: the transcript statement of that page on one bare connection,
// prepared once, every row stepped and every column copied out (as
// db_queries_bench does).
void BM_TranscriptStatementBare(benchmark::State &state) {
  const char *path = long_db_path(state);
  if (path == nullptr) {
    return;
  }
  sqlite3 *conn = nullptr;
  sqlite3_stmt *stmt = nullptr;
  const auto statement = ovrin::db_app::detail::list_session_transcripts_statement("bench-target");
  if (sqlite3_open_v2(path, &conn, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(conn, statement.sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot prepare the transcript statement");
    sqlite3_close(conn);
    return;
  }
  sqlite3_bind_text(stmt, 1, "bench-target", -1, SQLITE_STATIC);
  std::vector<double> latencies;
  const auto start = Clock::now();
  for (auto _ : state) {
    const auto begun = Clock::now();
    std::vector<std::string> texts;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
          const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
          texts.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
        }
      }
    }
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(texts.data());
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begun).count());
  }
  report(state, std::move(latencies), std::chrono::duration<double>(Clock::now() - start).count());
  sqlite3_finalize(stmt);
  sqlite3_close(conn);
}

// The same statement through the pool, each row handed to a sink that only
// looks at the word text's size (and claims its UTF-8 checked, so that no
// check runs): the floor of the pooled read of the page.
void BM_TranscriptStatementPooled(benchmark::State &state) {
  auto db = open_long_db(state);
  if (!db) {
    return;
  }
  std::vector<double> latencies;
  const auto start = Clock::now();
  for (auto _ : state) {
    const auto begun = Clock::now();
    std::size_t bytes = 0;
    auto read = ovrin::db_app::visit_session_transcripts(
                    db->pool, "bench-target",
                    [&bytes](ovrin::db_app::SessionTranscriptRow &&, std::string_view words) {
                      bytes += words.size();
                      return ovrin::db_app::WordsUtf8::proven;
                    })
                    .get();
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begun).count());
    if (!read) {
      state.SkipWithError(read.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(bytes);
  }
  report(state, std::move(latencies), std::chrono::duration<double>(Clock::now() - start).count());
}

// The page of BM_McpTranscriptPageSequential in-process: the access call
// alone (`access`), and the tool handler with its response line (`tool`).
void transcript_in_process(benchmark::State &state, bool with_tool) {
  auto db = open_long_db(state);
  if (!db) {
    return;
  }
  const ovrin::mcp::OvrinMcpServer server(std::make_shared<ovrin::db_core::Db>(std::move(*db)));
  std::vector<double> latencies;
  const auto start = Clock::now();
  for (auto _ : state) {
    const auto begun = Clock::now();
    ovrin::agent_access::GetMeetingTranscriptInput input{"bench-target", 50000, 500};
    if (with_tool) {
      auto line = ovrin::mcp::response_line(1, server.get_meeting_transcript(std::move(input)));
      benchmark::DoNotOptimize(line);
    } else {
      auto page = ovrin::agent_access::get_meeting_transcript(server.db(), std::move(input));
      benchmark::DoNotOptimize(page);
    }
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begun).count());
  }
  report(state, std::move(latencies), std::chrono::duration<double>(Clock::now() - start).count());
}

void BM_TranscriptPageInProcess(benchmark::State &state) { transcript_in_process(state, false); }
void BM_TranscriptToolInProcess(benchmark::State &state) { transcript_in_process(state, true); }

BENCHMARK(BM_TranscriptStatementBare)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranscriptStatementPooled)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranscriptPageInProcess)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranscriptToolInProcess)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_McpTranscriptPageSequential)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMeetingInProcess)->Iterations(k_requests)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetMeetingToolInProcess)->Iterations(k_requests)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetMeetingReplyFromText)->Iterations(k_requests)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetMeetingReplyFromValue)->Iterations(k_requests)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PipeEchoFloor)->Iterations(k_requests)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_McpPingSequential)->Iterations(k_requests)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_McpGetMeetingSequential)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_McpGetMeeting32InFlight)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
