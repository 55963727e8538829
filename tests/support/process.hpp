#pragma once

// Spawning a real program for end-to-end tests: a given argv (argv[0]
// included), a complete environment (nothing is inherited) and standard
// input, with standard output, standard error and the exit status captured
// exactly. Failures of the machinery are reported as GoogleTest failures.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrin::test {

// The whole environment of a spawned process.
using Env = std::map<std::string, std::string>;

struct SpawnOptions {
  std::filesystem::path exe;
  std::vector<std::string> argv; // argv[0] first
  Env env;
  std::optional<std::filesystem::path> cwd = std::nullopt;
};

// How a process ended and what it wrote.
struct ProcessResult {
  int exit_code = -1; // the exit status, or 128 + signal when killed by one
  int signal = 0;     // the terminating signal, else 0
  std::string out;
  std::string err;
};

// A running child with three pipes. Not thread-safe; one owner drives it.
class Process {
public:
  explicit Process(const SpawnOptions &options);
  ~Process(); // kills and reaps a child that is still running
  Process(const Process &) = delete;
  Process &operator=(const Process &) = delete;

  [[nodiscard]] bool running() const noexcept { return m_pid > 0; }

  // Writes all of `bytes` to the child's standard input, draining its output
  // meanwhile so that neither side blocks. False when the pipe is closed.
  bool write_stdin(std::string_view bytes);
  void close_stdin();

  // The next line of standard output without its line feed; absent when the
  // timeout passes or output ends first (a partial last line stays buffered).
  [[nodiscard]] std::optional<std::string> read_line(std::chrono::milliseconds timeout);

  // Writes all of `bytes` to standard input without reading the outputs, as
  // a peer that never reads the replies does. False when the pipe is closed
  // or no byte could be written for `timeout`.
  bool write_stdin_only(std::string_view bytes,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Closes standard input and waits for the end of the child without reading
  // standard output; standard error is read once the child has ended. Kills
  // the child (exit_code 128 + 9) when it has not ended within `timeout`.
  // `out` stays empty.
  [[nodiscard]] ProcessResult wait_unread(std::chrono::milliseconds timeout);

  // Closes standard input, drains both outputs to their end and reaps the
  // child; kills it when it has not ended within `timeout`. Output already
  // taken by read_line is not repeated.
  [[nodiscard]] ProcessResult wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

private:
  // Reaps the child into `result`, waiting for it.
  void reap(ProcessResult &result);
  // Reads what is available (waiting at most `timeout`); false when both
  // outputs have ended.
  bool pump(std::chrono::milliseconds timeout, std::string_view *pending_input);

  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  int m_err = -1;
  std::string m_out_buf;
  std::string m_err_buf;
};

// Runs a program to its end with `input` on standard input.
[[nodiscard]] ProcessResult run_process(const SpawnOptions &options, std::string_view input = {});

// The ovrin binary under test (environment variable OVRIN_BIN).
[[nodiscard]] std::filesystem::path ovrin_bin();

// The repository root (environment variable OVRIN_SOURCE_DIR).
[[nodiscard]] std::filesystem::path source_dir();

} // namespace ovrin::test
