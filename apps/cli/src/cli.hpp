#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace ovrin::cli {

// Which documents the `note` subcommand shows.
enum class NoteKind { note, summary, all };

// The form of an export.
enum class ExportFormat { markdown, json };

// `meetings list`: one page of meetings, optionally filtered.
struct List {
  std::optional<std::string> query;
  std::optional<std::string> series_id;
  std::uint32_t limit = 20;
  std::uint32_t offset = 0;
};

// `meetings get ID`.
struct Get {
  std::string id;
};

// `meetings note ID [--kind KIND]`.
struct Note {
  std::string id;
  NoteKind kind = NoteKind::note;
};

// `meetings transcript ID`: one page of transcript words.
struct Transcript {
  std::string id;
  std::uint32_t limit = 200;
  std::uint32_t offset = 0;
};

// `meetings history ID`: meetings of the same recurring series.
struct History {
  std::string id;
  std::uint32_t limit = 20;
  std::uint32_t offset = 0;
};

// `meetings export ID`; `force` is only ever true together with `output`.
struct Export {
  std::string id;
  ExportFormat format = ExportFormat::markdown;
  std::optional<std::filesystem::path> output;
  bool force = false;
};

// The parsed `meetings` subcommand.
using MeetingCommand = std::variant<List, Get, Note, Transcript, History, Export>;

struct Doctor {};
struct Meetings {
  MeetingCommand command;
};
struct Mcp {};

// The chosen command.
using Command = std::variant<Doctor, Meetings, Mcp>;

// One parsed command line. `base` and `db_path` hold the option's value, else
// the environment variable's; `json` is the parsed flag (error output follows
// a raw scan instead). `program` is the raw first process argument, from
// which the database path resolution takes the invocation name.
struct Args {
  std::optional<std::filesystem::path> base;
  std::optional<std::filesystem::path> db_path;
  bool json = false;
  Command command;
  std::optional<std::string> program;
};

// The environment variables the grammar falls back on, read once before
// parsing. A variable set to the empty text is present and empty.
struct Environment {
  std::optional<std::string> base;    // OVRIN_BASE
  std::optional<std::string> db_path; // OVRIN_DB_PATH

  [[nodiscard]] static Environment from_process();
};

// Why a parse produced no `Args`.
enum class OutcomeKind {
  help_requested,    // -h, --help or the help subcommand
  version_requested, // -V or --version on the root
  help_on_missing,   // `ovrin` or `ovrin meetings` run with no argument of their own
  argument_error,    // everything else
};

// A parse that ended without a command: its kind and the parser's complete
// rendered text (what it prints, trailing newline included).
struct Outcome {
  OutcomeKind kind;
  std::string text;

  // Help and version requests are displays (standard output, exit code 0);
  // the rest are argument errors (standard error, exit code 2).
  [[nodiscard]] bool is_display() const noexcept {
    return kind == OutcomeKind::help_requested || kind == OutcomeKind::version_requested;
  }
};

// Parses the process arguments (`argv[0]` is the invocation name) against the
// grammar of `ovrin`. Never throws; all texts are the parser's own.
[[nodiscard]] std::expected<Args, Outcome> parse(std::span<const std::string> argv,
                                                 const Environment &env);

} // namespace ovrin::cli
