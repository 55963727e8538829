/*
 * Turns a parsed command line into a run and its exit code. main_flow parses, hands the arguments
 * to run, and reports any failure on standard error, as a JSON object when --json appears anywhere
 * in the words. run dispatches on the command: doctor needs no database, and the other commands
 * share one opened database.
 */
#include "run.hpp"

#include "commands/doctor.hpp"
#include "commands/meetings.hpp"
#include "db.hpp"
#include "mcp/serve.hpp"
#include "output.hpp"
#include "ovrin/heap_release/heap_release.hpp"

#include <unistd.h>

#include <memory>
#include <vector>

namespace ovrin {

namespace {

void write_stderr(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0)
      return; // nothing more can be reported
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void write_stdout(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    // As in write_stderr, a failed or empty write ends the output silently.
    if (n <= 0)
      return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::expected<std::uint8_t, error::Error> run_doctor(const cli::Args &args) {
  auto report = commands::doctor::inspect(args);
  if (!report)
    return std::unexpected(report.error());
  std::string text;
  if (args.json) {
    auto data = commands::doctor::to_json(*report);
    if (!data)
      return std::unexpected(data.error());
    auto envelope = output::json("doctor", *data);
    if (!envelope)
      return std::unexpected(envelope.error());
    text = std::move(*envelope);
  } else {
    text = commands::doctor::render(*report);
  }
  output::emit(text);
  // The doctor exits with 1 when the report is not ready, even though the command itself
  // succeeded.
  return static_cast<std::uint8_t>(report->ready ? 0 : 1);
}

} // namespace

std::expected<std::uint8_t, error::Error> run(cli::Args args) {
  if (std::holds_alternative<cli::Doctor>(args.command))
    return run_doctor(args);

  // Before the pool starts its threads: the allocator's arenas are set up by
  // the first thread that needs one.
  if (std::holds_alternative<cli::Mcp>(args.command))
    heap_release::keep_freed_memory();
  auto opened = db::open(args);
  if (!opened)
    return std::unexpected(opened.error());
  // Held by a shared pointer so it can be handed to mcp::serve; a meetings command only borrows it
  // by reference.
  auto db = std::make_shared<db_core::Db>(std::move(*opened));

  if (auto *meetings = std::get_if<cli::Meetings>(&args.command)) {
    auto done = commands::meetings::run(std::move(meetings->command), *db, args.json);
    if (!done)
      return std::unexpected(done.error());
    return 0;
  }
  // Any command not handled above reaches the MCP server.
  auto served = mcp::serve(std::move(db));
  if (!served)
    return std::unexpected(served.error());
  return 0;
}

bool json_requested(std::span<const std::string> argv) noexcept {
  for (const std::string &arg : argv) {
    if (arg == "--json")
      return true;
  }
  return false;
}

int main_flow(int argc, const char *const *argv) {
  std::vector<std::string> words(argv, argv + argc);
  // Scanned before parsing, so even a parse failure can be reported as JSON.
  const bool json_errors = json_requested(words);

  auto args = cli::parse(words, cli::Environment::from_process());
  if (!args) {
    const cli::Outcome &outcome = args.error();
    // A display outcome goes to standard output with exit code 0 instead of being treated as an
    // error.
    if (outcome.is_display()) {
      write_stdout(outcome.text);
      return 0;
    }
    if (json_errors) {
      write_stderr(error::error_object_json("invalid_arguments", 2, outcome.text) + "\n");
    } else {
      write_stderr(outcome.text);
    }
    return 2;
  }

  auto result = run(std::move(*args));
  if (result)
    return *result;
  const error::Error &e = result.error();
  // Without --json the message is prefixed with "error: "; the exit code comes from the error
  // itself.
  write_stderr(json_errors ? e.to_json() + "\n" : "error: " + e.message() + "\n");
  return e.exit_code();
}

} // namespace ovrin
