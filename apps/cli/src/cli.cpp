// The command-line grammar of `ovrin`, declared on CLI11. This is the only
// file that includes CLI11; its exceptions never leave `parse`.
//
// Glue around CLI11 2.1.2:
// - integers are read by our own transform (decimal digits only, one leading
//   '+'), because CLI11 detects octal and hexadecimal prefixes;
// - `--name=` is split into the name and an empty value before parsing, as
//   CLI11 would otherwise take the next word as the value;
// - the environment variables are applied after parsing by us, since CLI11
//   ignores a variable set to the empty text, and help names them through
//   the option text alone;
// - the global options are declared on every command level (CLI11's
//   fallthrough would also let `-V` through below the root and hide the
//   globals from subcommand help);
// - `help` subcommands, the help shown for `ovrin` or `meetings` without
//   arguments and the missing-subcommand error are ours;
// - text values are checked for UTF-8.
#include "cli.hpp"

#include "ovrin/text/utf8.hpp"

#include <CLI/CLI.hpp>

#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

namespace ovrin::cli {

namespace {

constexpr const char *k_version = OVRIN_VERSION;

// The global options of one command level.
struct Globals {
  std::string base;
  std::string db_path;
  bool json = false;
  CLI::Option *base_opt = nullptr;
  CLI::Option *db_path_opt = nullptr;
  CLI::Option *json_opt = nullptr;
};

CLI::Validator utf8_text() {
  return CLI::Validator(
      [](std::string &value) {
        return text::is_valid_utf8(value) ? std::string() : std::string("invalid UTF-8 in value");
      },
      "");
}

CLI::Validator non_empty_path() {
  return CLI::Validator(
      [](std::string &value) {
        return value.empty() ? std::string("a path must not be empty") : std::string();
      },
      "");
}

// Reads a decimal u32 within [min, max] and hands CLI11 the plain digits, so
// that its own conversion (which would read "010" as octal) sees no prefix.
CLI::Validator decimal_u32(std::uint32_t min, std::uint32_t max) {
  return CLI::Validator(
      [min, max](std::string &value) {
        std::string_view digits = value;
        if (!digits.empty() && digits.front() == '+')
          digits.remove_prefix(1);
        bool decimal = !digits.empty();
        for (char c : digits)
          decimal = decimal && c >= '0' && c <= '9';
        if (!decimal) {
          return fmt::format("Value {} is not a decimal integer in range {} to {}", value, min,
                             max);
        }
        std::uint64_t number = 0;
        for (char c : digits) {
          number = number * 10 + static_cast<std::uint64_t>(c - '0');
          if (number > max)
            break;
        }
        if (number < min || number > max) {
          return fmt::format("Value {} not in range {} to {}", value, min, max);
        }
        value = std::to_string(number);
        return std::string();
      },
      "");
}

// One whole grammar with the storage its options write into. CLI11 binds
// options to these members by reference, so a Grammar never moves.
class Grammar {
public:
  Grammar();
  Grammar(const Grammar &) = delete;
  Grammar &operator=(const Grammar &) = delete;

  [[nodiscard]] std::expected<Args, Outcome> parse(std::span<const std::string> argv,
                                                   const Environment &env);

private:
  void add_globals(CLI::App &app);
  CLI::App *add_meeting_subcommand(const char *name, const char *about);
  void add_paging(CLI::App &app, std::uint32_t &limit, std::uint32_t &offset, std::uint32_t max,
                  const char *default_limit, const char *limit_help, const char *offset_help);
  void add_id(CLI::App &app, std::string &id);

  [[nodiscard]] Outcome render_error(const CLI::Error &e) const;
  [[nodiscard]] Outcome help_for(const CLI::App &app, std::string path, OutcomeKind kind) const;
  [[nodiscard]] std::expected<Args, Outcome> after_parse(const std::vector<CLI::App *> &chain,
                                                         const Environment &env) const;
  [[nodiscard]] std::expected<Args, Outcome> show_help_subcommand(CLI::App &level,
                                                                  std::string path) const;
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

void Grammar::add_globals(CLI::App &app) {
  auto &g = *m_globals.emplace_back(std::make_unique<Globals>());
  g.base_opt = app.add_option("--base", g.base)
                   ->option_text("DIR (Env:OVRIN_BASE)")
                   ->check(non_empty_path());
  g.db_path_opt = app.add_option("--db-path", g.db_path)
                      ->option_text("FILE (Env:OVRIN_DB_PATH)")
                      ->check(non_empty_path());
  g.json_opt = app.add_flag("--json", g.json)
                   ->disable_flag_override()
                   ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  m_levels.emplace_back(&app, &g);
}

void Grammar::add_id(CLI::App &app, std::string &id) {
  app.add_option("ID", id)->type_name("")->required()->check(utf8_text());
}

void Grammar::add_paging(CLI::App &app, std::uint32_t &limit, std::uint32_t &offset,
                         std::uint32_t max, const char *default_limit, const char *limit_help,
                         const char *offset_help) {
  app.add_option("--limit", limit, limit_help)
      ->type_name("LIMIT")
      ->transform(decimal_u32(1, max))
      ->default_val(default_limit);
  app.add_option("--offset", offset, offset_help)
      ->type_name("OFFSET")
      ->transform(decimal_u32(0, 4294967295U))
      ->default_val("0");
}

CLI::App *Grammar::add_meeting_subcommand(const char *name, const char *about) {
  CLI::App *sub = m_meetings->add_subcommand(name, about);
  add_globals(*sub);
  return sub;
}

Grammar::Grammar() {
  m_root.set_version_flag("-V,--version", fmt::format("ovrin {}", k_version));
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
  m_root_help->allow_extras();

  m_list = add_meeting_subcommand("list",
                                  "List meetings, optionally filtered by text or recurring series");
  m_query_opt = m_list->add_option("-q,--query", m_query)->type_name("QUERY")->check(utf8_text());
  m_series_opt =
      m_list->add_option("--series-id", m_series_id)->type_name("SERIES_ID")->check(utf8_text());
  add_paging(*m_list, m_list_args.limit, m_list_args.offset, 200, "20", "Maximum results (1-200)",
             "Number of results to skip");

  m_get = add_meeting_subcommand(
      "get", "Show meeting metadata, notes, summaries, people, and action items");
  add_id(*m_get, m_get_args.id);

  m_note = add_meeting_subcommand("note", "Show the note or generated summaries for a meeting");
  add_id(*m_note, m_note_args.id);
  m_note->add_option("--kind", m_note_kind)
      ->type_name("KIND")
      ->check(CLI::IsMember(std::vector<std::string>{"note", "summary", "all"}))
      ->default_val("note");

  m_transcript =
      add_meeting_subcommand("transcript", "Show a bounded page of a meeting transcript");
  add_id(*m_transcript, m_transcript_args.id);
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
  m_output_opt = m_export->add_option("-o,--output", m_export_output)
                     ->type_name("FILE")
                     ->check(non_empty_path());
  m_export->add_flag("--force", m_export_args.force, "Replace an existing output file")
      ->disable_flag_override()
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
      ->needs(m_output_opt);

  m_meetings_help = m_meetings->add_subcommand(
      "help", "Print this message or the help of the given subcommand(s)");
  m_meetings_help->allow_extras();
}

Outcome Grammar::render_error(const CLI::Error &e) const {
  std::ostringstream out;
  std::ostringstream err;
  m_root.exit(e, out, err);
  if (e.get_name() == "CallForHelp" || e.get_name() == "CallForAllHelp") {
    return {OutcomeKind::help_requested, out.str()};
  }
  if (e.get_name() == "CallForVersion")
    return {OutcomeKind::version_requested, out.str()};
  return {OutcomeKind::argument_error, err.str()};
}

Outcome Grammar::help_for(const CLI::App &app, std::string path, OutcomeKind kind) const {
  return {kind, app.get_formatter()->make_help(&app, std::move(path), CLI::AppFormatMode::Normal)};
}

// `help [COMMAND...]` below `level`: the help of the named command.
std::expected<Args, Outcome> Grammar::show_help_subcommand(CLI::App &level,
                                                           std::string path) const {
  CLI::App *target = &level;
  for (const std::string &name :
       target == &m_root ? m_root_help->remaining() : m_meetings_help->remaining()) {
    CLI::App *next = nullptr;
    for (CLI::App *sub : target->get_subcommands({})) {
      if (sub->get_name() == name)
        next = sub;
    }
    if (next == nullptr) {
      return std::unexpected(render_error(
          CLI::ExtrasError(fmt::format("unrecognized subcommand '{}' for {}", name, path),
                           CLI::ExitCodes::ExtrasError)));
    }
    path += " " + name;
    target = next;
  }
  return std::unexpected(help_for(*target, path, OutcomeKind::help_requested));
}

MeetingCommand Grammar::meeting_command(const CLI::App *sub) const {
  if (sub == m_list) {
    List list = m_list_args;
    if (m_query_opt->count() > 0)
      list.query = m_query;
    if (m_series_opt->count() > 0)
      list.series_id = m_series_id;
    return list;
  }
  if (sub == m_get)
    return m_get_args;
  if (sub == m_note) {
    Note note = m_note_args;
    note.kind = m_note_kind == "summary" ? NoteKind::summary
                : m_note_kind == "all"   ? NoteKind::all
                                         : NoteKind::note;
    return note;
  }
  if (sub == m_transcript)
    return m_transcript_args;
  if (sub == m_history)
    return m_history_args;
  Export ex = m_export_args;
  ex.format = m_export_format == "json" ? ExportFormat::json : ExportFormat::markdown;
  if (m_output_opt->count() > 0)
    ex.output = std::filesystem::path(m_export_output);
  return ex;
}

std::expected<Args, Outcome> Grammar::after_parse(const std::vector<CLI::App *> &chain,
                                                  const Environment &env) const {
  Args args;
  std::optional<std::string> base;
  std::optional<std::string> db_path;
  bool own_args_at_last_level = false;
  for (const auto &[app, g] : m_levels) {
    if (std::find(chain.begin(), chain.end(), app) == chain.end())
      continue;
    if (g->base_opt->count() > 0)
      base = g->base;
    if (g->db_path_opt->count() > 0)
      db_path = g->db_path;
    args.json = args.json || g->json;
    if (app == chain.back()) {
      own_args_at_last_level =
          g->base_opt->count() + g->db_path_opt->count() + g->json_opt->count() > 0;
    }
  }

  // The variables apply only where the option was not given; a variable set
  // to the empty text is an empty path, which is refused like a typed one.
  const bool from_env = (!base && env.base) || (!db_path && env.db_path);
  if (!base && env.base) {
    if (env.base->empty()) {
      return std::unexpected(render_error(
          CLI::ValidationError("--base (from OVRIN_BASE)", "a path must not be empty")));
    }
    base = env.base;
  }
  if (!db_path && env.db_path) {
    if (env.db_path->empty()) {
      return std::unexpected(render_error(
          CLI::ValidationError("--db-path (from OVRIN_DB_PATH)", "a path must not be empty")));
    }
    db_path = env.db_path;
  }

  const CLI::App *last = chain.back();
  if (last == &m_root || last == m_meetings) {
    // A command that needs a subcommand shows its help when none of its own
    // arguments is present (values from the environment count as present).
    if (!own_args_at_last_level && !from_env) {
      return std::unexpected(help_for(*last, last == &m_root ? "ovrin" : "ovrin meetings",
                                      OutcomeKind::help_on_missing));
    }
    return std::unexpected(render_error(CLI::RequiredError::Subcommand(1)));
  }

  if (base)
    args.base = std::filesystem::path(*base);
  if (db_path)
    args.db_path = std::filesystem::path(*db_path);
  if (chain[1] == m_doctor) {
    args.command = Doctor{};
  } else if (chain[1] == m_mcp) {
    args.command = Mcp{};
  } else {
    args.command = Meetings{meeting_command(chain[2])};
  }
  return args;
}

// The words no level of `chain` could place, in command-line order, reversed
// for CLI::ExtrasError (whose message joins its list from the back).
std::vector<std::string> unexpected_words(const std::vector<CLI::App *> &chain) {
  std::vector<std::string> words;
  for (const CLI::App *app : chain) {
    for (std::string &word : app->remaining(false))
      words.push_back(std::move(word));
  }
  std::reverse(words.begin(), words.end());
  return words;
}

// Splits "--name=" (an option with an empty attached value) into "--name" and
// "", up to a "--" separator.
std::vector<std::string> split_empty_attached(std::span<const std::string> words) {
  std::vector<std::string> out;
  bool options_end = false;
  for (const std::string &word : words) {
    if (word == "--")
      options_end = true;
    if (!options_end && word.size() > 3 && word.starts_with("--") && word.back() == '=' &&
        word.find('=') == word.size() - 1) {
      out.push_back(word.substr(0, word.size() - 1));
      out.emplace_back();
      continue;
    }
    out.push_back(word);
  }
  return out;
}

std::expected<Args, Outcome> Grammar::parse(std::span<const std::string> argv,
                                            const Environment &env) {
  std::vector<std::string> words = split_empty_attached(argv.empty() ? argv : argv.subspan(1));
  // CLI11 consumes its argument vector from the back.
  std::reverse(words.begin(), words.end());
  std::vector<CLI::App *> chain{&m_root};
  const auto selected_chain = [&] {
    for (CLI::App *level = &m_root;;) {
      auto subs = level->get_subcommands();
      if (subs.empty())
        break;
      level = subs.front();
      chain.push_back(level);
    }
  };
  try {
    m_root.parse(words);
    selected_chain();
  } catch (const CLI::RequiredError &e) {
    // A missing subcommand is told apart below: it may be shown as help.
    // CLI11 checks requirements before unexpected words; ours come first.
    selected_chain();
    if (auto extras = unexpected_words(chain); !extras.empty()) {
      return std::unexpected(render_error(CLI::ExtrasError(std::move(extras))));
    }
    if (chain.back() != &m_root && chain.back() != m_meetings) {
      return std::unexpected(render_error(e));
    }
  } catch (const CLI::ExtrasError &e) {
    selected_chain();
    auto extras = unexpected_words(chain);
    return std::unexpected(render_error(extras.empty() ? e : CLI::ExtrasError(std::move(extras))));
  } catch (const CLI::ParseError &e) {
    return std::unexpected(render_error(e));
  }
  if (chain.back() == m_root_help)
    return show_help_subcommand(m_root, "ovrin");
  if (chain.back() == m_meetings_help)
    return show_help_subcommand(*m_meetings, "ovrin meetings");

  auto args = after_parse(chain, env);
  if (args && !argv.empty())
    args->program = argv.front();
  return args;
}

} // namespace

Environment Environment::from_process() {
  Environment env;
  if (const char *v = std::getenv("OVRIN_BASE"))
    env.base = v;
  if (const char *v = std::getenv("OVRIN_DB_PATH"))
    env.db_path = v;
  return env;
}

std::expected<Args, Outcome> parse(std::span<const std::string> argv, const Environment &env) {
  try {
    Grammar grammar;
    return grammar.parse(argv, env);
  } catch (const CLI::Error &e) {
    return std::unexpected(Outcome{OutcomeKind::argument_error, std::string(e.what()) + "\n"});
  } catch (const std::exception &e) {
    return std::unexpected(Outcome{OutcomeKind::argument_error, std::string(e.what()) + "\n"});
  }
}

} // namespace ovrin::cli
