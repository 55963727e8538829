// The grammar of `ovrin` declared on CLI11, with the storage its options write
// into. Only the grammar's own files include this header (and CLI11).
#pragma once

#include "cli.hpp"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ovrin::cli::detail {

// The global options of one command level.
struct Globals {
  std::string base;
  std::string db_path;
  bool json = false;
  CLI::Option *base_opt = nullptr;
  CLI::Option *db_path_opt = nullptr;
  CLI::Option *json_opt = nullptr;
};

// One whole grammar. CLI11 binds options to the members by reference, so a
// Grammar never moves; it serves one parse and belongs to one thread.
class Grammar {
public:
  // Declares every command level (may throw CLI::Error on a faulty declaration).
  Grammar();
  Grammar(const Grammar &) = delete;
  Grammar &operator=(const Grammar &) = delete;

  // Parses `argv` (argv[0] the invocation name) and applies `env`. Any
  // outcome other than a command is returned as the parser's rendered text.
  [[nodiscard]] std::expected<Args, Outcome> parse(std::span<const std::string> argv,
                                                   const Environment &env);

private:
  // The declaration, one command level each (declare.cpp): the root with
  // `doctor`, `meetings`, `mcp` and `help`; the `meetings` subcommands.
  void declare_root();
  void declare_meetings();

  void add_globals(CLI::App &app);
  CLI::App *add_meeting_subcommand(const char *name, const char *about);
  void add_paging(CLI::App &app, std::uint32_t &limit, std::uint32_t &offset, std::uint32_t max,
                  const char *default_limit, const char *limit_help, const char *offset_help);
  void add_id(CLI::App &app, std::string &id);

  // Outcomes and help texts (parse.cpp, as all below).
  [[nodiscard]] Outcome render_error(const CLI::Error &e) const;
  [[nodiscard]] Outcome help_for(const CLI::App &app, std::string path, OutcomeKind kind) const;
  [[nodiscard]] std::expected<Args, Outcome> show_help_subcommand(CLI::App &level,
                                                                  std::string path) const;

  // From the parsed levels to `Args`.
  [[nodiscard]] std::expected<Args, Outcome> after_parse(const std::vector<CLI::App *> &chain,
                                                         const Environment &env) const;
  [[nodiscard]] MeetingCommand meeting_command(const CLI::App *sub) const;

  CLI::App m_root{"Query local Ovrin meeting data", "ovrin"};
  std::vector<std::unique_ptr<Globals>> m_globals;
  std::vector<std::pair<const CLI::App *, Globals *>> m_levels;
  CLI::App *m_doctor = nullptr;
  CLI::App *m_meetings = nullptr;
  CLI::App *m_mcp = nullptr;
  CLI::App *m_root_help = nullptr;
  CLI::App *m_meetings_help = nullptr;
  CLI::App *m_list = nullptr;
  CLI::App *m_get = nullptr;
  CLI::App *m_note = nullptr;
  CLI::App *m_transcript = nullptr;
  CLI::App *m_history = nullptr;
  CLI::App *m_export = nullptr;

  List m_list_args;
  CLI::Option *m_query_opt = nullptr;
  CLI::Option *m_series_opt = nullptr;
  Get m_get_args;
  Note m_note_args;
  std::string m_note_kind;
  Transcript m_transcript_args;
  History m_history_args;
  Export m_export_args;
  std::string m_export_format;
  std::string m_export_output;
  CLI::Option *m_output_opt = nullptr;
  std::string m_query;
  std::string m_series_id;
};

} // namespace ovrin::cli::detail
