// The declaration of the grammar, one function per command level: the root
// with the global options, `doctor`, `meetings`, `mcp` and `help`; then the
// six `meetings` subcommands with their options and `help`.
#include "grammar/grammar.hpp"
#include "grammar/validators.hpp"

#include <fmt/format.h>

namespace ovrin::cli::detail {

namespace {

// The version text that -V/--version prints after "ovrin ".
constexpr const char *k_version = OVRIN_VERSION;

// A check as a CLI11 validator with no description of its own, so that help
// shows nothing for it.
CLI::Validator validator(ValueCheck check) { return CLI::Validator(std::move(check), ""); }

} // namespace

// The root must come first: declare_meetings adds its subcommands to m_meetings, which
// declare_root creates, so the reverse order would dereference a null pointer.
Grammar::Grammar() {
  declare_root();
  declare_meetings();
}

// Each level gets its own Globals, so the options can be given after any command word. The
// unique_ptr keeps each Globals at a fixed address while m_globals grows, because CLI11 holds
// references to its members. m_levels records the levels in declaration order, and after_parse
// walks them in that order, so a value given at a deeper level overrides one given above it.
void Grammar::add_globals(CLI::App &app) {
  auto &g = *m_globals.emplace_back(std::make_unique<Globals>());
  g.base_opt = app.add_option("--base", g.base)
                   ->option_text("DIR (Env:OVRIN_BASE)")
                   ->check(validator(non_empty_path()));
  g.db_path_opt = app.add_option("--db-path", g.db_path)
                      ->option_text("FILE (Env:OVRIN_DB_PATH)")
                      ->check(validator(non_empty_path()));
  // disable_flag_override refuses a value attached to the flag, and the Throw policy makes a
  // repeated --json on the same level an error.
  g.json_opt = app.add_flag("--json", g.json)
                   ->disable_flag_override()
                   ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  m_levels.emplace_back(&app, &g);
}

void Grammar::declare_root() {
  m_root.set_version_flag("-V,--version", fmt::format("ovrin {}", k_version));
  // Exactly one subcommand is required; a missing one raises CLI::RequiredError, which parse.cpp
  // turns into help or an error.
  m_root.require_subcommand(1);
  add_globals(m_root);

  m_doctor = m_root.add_subcommand(
      "doctor", "Check the local CLI and database connection without changing data");
  add_globals(*m_doctor);
  m_meetings = m_root.add_subcommand("meetings", "Browse and export meetings");
  m_meetings->require_subcommand(1);
  add_globals(*m_meetings);
  m_mcp = m_root.add_subcommand("mcp", "Run the read-only Ovrin MCP server over stdio");
  add_globals(*m_mcp);
  m_root_help =
      m_root.add_subcommand("help", "Print this message or the help of the given subcommand(s)");
  // Extras are allowed so that the words after `help` stay in remaining(), where
  // show_help_subcommand looks up the command to describe.
  m_root_help->allow_extras();
}

// The meetings level: the id positional, the paging options, the subcommands.

void Grammar::add_id(CLI::App &app, std::string &id) {
  // The empty type name keeps help from showing a type for ID.
  app.add_option("ID", id)->type_name("")->required()->check(validator(utf8_text()));
}

void Grammar::add_paging(CLI::App &app, std::uint32_t &limit, std::uint32_t &offset,
                         std::uint32_t max, const char *default_limit, const char *limit_help,
                         const char *offset_help) {
  // transform, not check, so that the digits rewritten by decimal_u32 are what CLI11 then
  // converts.
  app.add_option("--limit", limit, limit_help)
      ->type_name("LIMIT")
      ->transform(validator(decimal_u32(1, max)))
      ->default_val(default_limit);
  // The offset accepts the whole u32 range; only the decimal form is enforced.
  app.add_option("--offset", offset, offset_help)
      ->type_name("OFFSET")
      ->transform(validator(decimal_u32(0, 4294967295U)))
      ->default_val("0");
}

// Each meetings subcommand also gets its own global options, so that for example `meetings list
// --json` is accepted.
CLI::App *Grammar::add_meeting_subcommand(const char *name, const char *about) {
  CLI::App *sub = m_meetings->add_subcommand(name, about);
  add_globals(*sub);
  return sub;
}

void Grammar::declare_meetings() {
  m_list = add_meeting_subcommand("list",
                                  "List meetings, optionally filtered by text or recurring series");
  // The option pointer is kept so that meeting_command can use count() to tell an absent query
  // from an empty one.
  m_query_opt =
      m_list->add_option("-q,--query", m_query)->type_name("QUERY")->check(validator(utf8_text()));
  m_series_opt = m_list->add_option("--series-id", m_series_id)
                     ->type_name("SERIES_ID")
                     ->check(validator(utf8_text()));
  add_paging(*m_list, m_list_args.limit, m_list_args.offset, 200, "20", "Maximum results (1-200)",
             "Number of results to skip");

  m_get = add_meeting_subcommand(
      "get", "Show meeting metadata, notes, summaries, people, and action items");
  add_id(*m_get, m_get_args.id);

  m_note = add_meeting_subcommand("note", "Show the note or generated summaries for a meeting");
  add_id(*m_note, m_note_args.id);
  // IsMember refuses any other word; meeting_command maps the accepted text to NoteKind.
  m_note->add_option("--kind", m_note_kind)
      ->type_name("KIND")
      ->check(CLI::IsMember(std::vector<std::string>{"note", "summary", "all"}))
      ->default_val("note");

  m_transcript =
      add_meeting_subcommand("transcript", "Show a bounded page of a meeting transcript");
  add_id(*m_transcript, m_transcript_args.id);
  // Transcript paging counts words: at most 500 per page, 200 by default.
  add_paging(*m_transcript, m_transcript_args.limit, m_transcript_args.offset, 500, "200",
             "Maximum transcript words (1-500)", "Word offset");

  m_history = add_meeting_subcommand("history", "List meetings from the same recurring series");
  add_id(*m_history, m_history_args.id);
  add_paging(*m_history, m_history_args.limit, m_history_args.offset, 200, "20",
             "Maximum meetings (1-200)", "Number of meetings to skip");

  m_export = add_meeting_subcommand("export", "Export a meeting to Markdown or JSON");
  add_id(*m_export, m_export_args.id);
  m_export->add_option("--format", m_export_format)
      ->type_name("FORMAT")
      ->check(CLI::IsMember(std::vector<std::string>{"markdown", "json"}))
      ->default_val("markdown");
  // The option is kept both for --force's needs() and for the count() that decides whether
  // Export::output is set.
  m_output_opt = m_export->add_option("-o,--output", m_export_output)
                     ->type_name("FILE")
                     ->check(validator(non_empty_path()));
  // needs(m_output_opt) makes --force without -o/--output an argument error.
  m_export->add_flag("--force", m_export_args.force, "Replace an existing output file")
      ->disable_flag_override()
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
      ->needs(m_output_opt);

  m_meetings_help = m_meetings->add_subcommand(
      "help", "Print this message or the help of the given subcommand(s)");
  m_meetings_help->allow_extras();
}

} // namespace ovrin::cli::detail
