// The meeting access layer on the generated large database (see
// bench/README.md; the path comes from OVRIN_BENCH_DB):
// - get_meeting with its five reads joined, beside the same five reads run one
//   after another with the same conversions, beside the floor: the five
//   statements back to back on one bare connection, conversions included;
// - get_meeting_transcript of the 100 000-word meeting, beside parsing its
//   stored word list alone with the JSON library, and beside the page built
//   from fully parsed transcripts (load_transcripts + transcript_page), and
//   beside its parts: the stored transcript read and the word-list scan;
// - the peak memory of one get_meeting_transcript above the process baseline,
//   measured in a fresh child process, as a multiple of the stored word text.

#include "bare_meeting.hpp"
#include "ovrin/agent_access/json_array_scan.hpp"
#include "ovrin/agent_access/meeting_load.hpp"
#include "ovrin/agent_access/records.hpp"
#include "ovrin/agent_access/transcript_pages.hpp"
#include "ovrin/db_app/session_ops.hpp"
#include "ovrin/db_core/db.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#if OVRIN_BENCH_SIMDJSON
#include <simdjson.h>
#endif

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

extern char **environ;

namespace {

using namespace ovrin;

constexpr const char *k_long_meeting = "bench-target";
constexpr const char *k_typical_meeting = "ses-050000";
constexpr const char *k_child_env = "OVRIN_BENCH_MEMORY_CHILD";

class Bench {
public:
  static Bench &get() {
    static Bench instance;
    return instance;
  }
  [[nodiscard]] const char *skip_reason() const {
    return m_skip.empty() ? nullptr : m_skip.c_str();
  }
  [[nodiscard]] const db_core::Db &db() const { return *m_db; }
  [[nodiscard]] const std::string &words_json() const { return m_words_json; }

private:
  Bench() {
    const char *path = std::getenv("OVRIN_BENCH_DB");
    if (path == nullptr || *path == '\0') {
      m_skip = "OVRIN_BENCH_DB is not set; generate the database with scripts/gen-bench-db";
      return;
    }
    auto db = db_core::Db::connect_local_read_only(path);
    if (!db) {
      m_skip = "cannot open OVRIN_BENCH_DB: " + db.error().message();
      return;
    }
    m_db.emplace(std::move(*db));
    auto rows = db_app::list_session_transcripts(m_db->pool, k_long_meeting).get();
    if (!rows || rows->empty()) {
      m_skip = "the database has no transcript for bench-target";
      return;
    }
    m_words_json = std::move(rows->front().words_json);
  }

  std::string m_skip;
  std::optional<db_core::Db> m_db;
  std::string m_words_json;
};

bool skipped(benchmark::State &state) {
  if (const char *reason = Bench::get().skip_reason()) {
    state.SkipWithError(reason);
    return true;
  }
  return false;
}

void get_meeting_joined(benchmark::State &state, const char *id) {
  if (skipped(state)) {
    return;
  }
  for (auto _ : state) {
    auto meeting = agent_access::get_meeting(Bench::get().db(), agent_access::GetMeetingInput{id});
    if (!meeting) {
      state.SkipWithError(meeting.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(meeting);
  }
}

// The same five reads, each awaited before the next begins, and the same
// conversions into a Meeting.
void get_meeting_sequential(benchmark::State &state, const char *id) {
  if (skipped(state)) {
    return;
  }
  const auto &pool = Bench::get().db().pool;
  for (auto _ : state) {
    auto session = db_app::get_session(pool, id).get();
    auto note = db_app::get_session_note(pool, id).get();
    auto documents = db_app::list_session_documents(pool, id).get();
    auto participants = db_app::list_session_participants(pool, id).get();
    auto items = db_app::list_session_action_items(pool, id).get();
    if (!session || !*session || !note || !documents || !participants || !items) {
      state.SkipWithError("a read failed");
      return;
    }
    agent_access::Meeting meeting;
    meeting.id = std::move((*session)->id);
    meeting.title = std::move((*session)->title);
    if (*note) {
      meeting.note = agent_access::Document::from(std::move(**note));
    }
    for (auto &document : *documents) {
      if (document.kind == "summary") {
        meeting.summaries.push_back(agent_access::Document::from(std::move(document)));
      }
    }
    for (auto &participant : *participants) {
      meeting.participants.push_back(agent_access::Participant::from(std::move(participant)));
    }
    for (auto &item : *items) {
      meeting.action_items.push_back(agent_access::ActionItem::from(std::move(item)));
    }
    benchmark::DoNotOptimize(meeting);
  }
}

// The floor: the five statements back to back on one bare connection.
void get_meeting_bare(benchmark::State &state, const char *id) {
  if (skipped(state)) {
    return;
  }
  static bench::BareMeetingLoader loader(std::getenv("OVRIN_BENCH_DB"));
  for (auto _ : state) {
    auto meeting = loader.load(id);
    if (!meeting) {
      state.SkipWithError("a bare read failed");
      return;
    }
    benchmark::DoNotOptimize(meeting);
  }
}

void BM_get_meeting_bare_typical(benchmark::State &state) {
  get_meeting_bare(state, k_typical_meeting);
}
void BM_get_meeting_bare_long(benchmark::State &state) { get_meeting_bare(state, k_long_meeting); }
void BM_get_meeting_joined_typical(benchmark::State &state) {
  get_meeting_joined(state, k_typical_meeting);
}
void BM_get_meeting_sequential_typical(benchmark::State &state) {
  get_meeting_sequential(state, k_typical_meeting);
}
void BM_get_meeting_joined_long(benchmark::State &state) {
  get_meeting_joined(state, k_long_meeting);
}
void BM_get_meeting_sequential_long(benchmark::State &state) {
  get_meeting_sequential(state, k_long_meeting);
}

void BM_transcript_page(benchmark::State &state) {
  if (skipped(state)) {
    return;
  }
  const auto offset = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    auto page = agent_access::get_meeting_transcript(
        Bench::get().db(), agent_access::GetMeetingTranscriptInput{k_long_meeting, offset, 500U});
    if (!page || page->pagination.total != 100000U) {
      state.SkipWithError("unexpected transcript page");
      return;
    }
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Bench::get().words_json().size()));
}

// The stored transcript read alone, through the pool.
void BM_transcript_read(benchmark::State &state) {
  if (skipped(state)) {
    return;
  }
  for (auto _ : state) {
    auto rows = db_app::list_session_transcripts(Bench::get().db().pool, k_long_meeting).get();
    benchmark::DoNotOptimize(rows);
  }
}

// The reference: one parse of the stored word list into a JSON value.
void BM_parse_words_json(benchmark::State &state) {
  if (skipped(state)) {
    return;
  }
  for (auto _ : state) {
    auto value = nlohmann::json::parse(Bench::get().words_json());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Bench::get().words_json().size()));
}

// The access layer's own work on the stored word list: checking and counting
// every word and cutting out the texts of one page's words (from the word
// given as the argument).
void BM_scan_words_json(benchmark::State &state) {
  if (skipped(state)) {
    return;
  }
  const auto first = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    auto scan = agent_access::scan_json_array(Bench::get().words_json(), first, 500);
    if (!scan || scan->size != 100000U) {
      state.SkipWithError("unexpected scan");
      return;
    }
    benchmark::DoNotOptimize(scan);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Bench::get().words_json().size()));
}

#if OVRIN_BENCH_SIMDJSON
// A reference point for the scan: the SIMD JSON reader's full parse of the
// same text with one parser kept across iterations (its buffers stay warm),
// the text copied into its padded buffer as a view into SQLite's memory
// would have to be.
void BM_simdjson_dom_words_json(benchmark::State &state) {
  if (skipped(state)) {
    return;
  }
  simdjson::dom::parser parser;
  const auto &text = Bench::get().words_json();
  for (auto _ : state) {
    auto doc = parser.parse(text.data(), text.size(), true);
    simdjson::dom::array array;
    if (doc.get_array().get(array) != simdjson::SUCCESS || array.size() != 100000U) {
      state.SkipWithError("unexpected parse");
      return;
    }
    benchmark::DoNotOptimize(array);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
#endif

// The page built the plain way: every transcript fully converted.
void BM_transcript_page_full_parse(benchmark::State &state) {
  if (skipped(state)) {
    return;
  }
  for (auto _ : state) {
    auto transcripts = agent_access::load_transcripts(Bench::get().db(), k_long_meeting);
    if (!transcripts) {
      state.SkipWithError("load failed");
      return;
    }
    auto page = agent_access::transcript_page(k_long_meeting, *transcripts, 0, 500);
    benchmark::DoNotOptimize(page);
  }
}

long status_kb(const char *field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) {
      return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
    }
  }
  return -1;
}

// In the child: open the database and warm the pool with one small read,
// reset the peak, run one page request and print "<baseline kB> <peak kB>".
[[noreturn]] void measure_in_child(const char *mode) {
  const char *path = std::getenv("OVRIN_BENCH_DB");
  auto db = db_core::Db::connect_local_read_only(path);
  if (!db) {
    std::_Exit(2);
  }
  (void)db_app::get_session(db->pool, k_long_meeting).get();
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
  }
  const long baseline = status_kb("VmRSS:");
  if (std::string(mode) == "page") {
    auto page = agent_access::get_meeting_transcript(
        *db, agent_access::GetMeetingTranscriptInput{k_long_meeting, 0U, 500U});
    benchmark::DoNotOptimize(page);
  } else if (std::string(mode) == "read") {
    auto rows = db_app::list_session_transcripts(db->pool, k_long_meeting).get();
    benchmark::DoNotOptimize(rows);
  } else {
    auto transcripts = agent_access::load_transcripts(*db, k_long_meeting);
    benchmark::DoNotOptimize(transcripts);
  }
  const long peak = status_kb("VmHWM:");
  std::printf("%ld %ld\n", baseline, peak);
  std::fflush(stdout);
  std::_Exit(0);
}

// Runs the child measurement in this executable.
const bool k_child_checked = [] {
  if (const char *mode = std::getenv(k_child_env)) {
    measure_in_child(mode);
  }
  return true;
}();

void peak_memory(benchmark::State &state, const char *mode) {
  if (skipped(state)) {
    return;
  }
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    setenv(k_child_env, mode, 1);
    char self[] = "/proc/self/exe";
    char *argv[] = {self, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    unsetenv(k_child_env);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long baseline = 0;
    long peak = 0;
    if (spawned != 0 || std::sscanf(out.c_str(), "%ld %ld", &baseline, &peak) != 2) {
      state.SkipWithError("memory measurement failed");
      return;
    }
    const double words_mb = static_cast<double>(Bench::get().words_json().size()) / 1e6;
    const double above_mb = static_cast<double>(peak - baseline) * 1024.0 / 1e6;
    state.counters["words_json_MB"] = words_mb;
    state.counters["peak_above_baseline_MB"] = above_mb;
    state.counters["ratio"] = above_mb / words_mb;
  }
}

void BM_transcript_page_peak_memory(benchmark::State &state) { peak_memory(state, "page"); }
void BM_load_transcripts_peak_memory(benchmark::State &state) { peak_memory(state, "full"); }
void BM_transcript_read_peak_memory(benchmark::State &state) { peak_memory(state, "read"); }

} // namespace

BENCHMARK(BM_get_meeting_bare_typical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_get_meeting_joined_typical)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_get_meeting_sequential_typical)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_get_meeting_bare_long)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_get_meeting_joined_long)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_get_meeting_sequential_long)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_transcript_page)->Arg(0)->Arg(99500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_transcript_read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parse_words_json)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scan_words_json)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond);
#if OVRIN_BENCH_SIMDJSON
BENCHMARK(BM_simdjson_dom_words_json)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_transcript_page_full_parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_transcript_page_peak_memory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_transcripts_peak_memory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_transcript_read_peak_memory)->Iterations(1)->Unit(benchmark::kMillisecond);
