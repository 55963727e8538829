// Parsing one command line: CLI11's run over the words, the missing-subcommand
// and unexpected-word cases told apart in our order, then the environment;
// and the texts of parses that end without a command.
#include "grammar/parse.hpp"
#include "grammar/grammar.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

namespace ovrin::cli::detail {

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

namespace {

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

} // namespace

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

std::expected<Args, Outcome> parse_command_line(std::span<const std::string> argv,
                                                const Environment &env) noexcept {
  try {
    Grammar grammar;
    return grammar.parse(argv, env);
  } catch (const CLI::Error &e) {
    return std::unexpected(Outcome{OutcomeKind::argument_error, std::string(e.what()) + "\n"});
  } catch (const std::exception &e) {
    return std::unexpected(Outcome{OutcomeKind::argument_error, std::string(e.what()) + "\n"});
  }
}

} // namespace ovrin::cli::detail
