/*
 * Hands a parsed `meetings` subcommand to its runner through `std::visit`, passing the open
 * database and the JSON flag on unchanged and returning the runner's result as it is.
 */
#include "commands/meetings.hpp"

#include "commands/meetings/subcommands.hpp"

namespace ovrin::commands::meetings {

namespace {

// Merges the lambdas into one visitor; with one lambda per alternative of MeetingCommand, an
// alternative without a lambda fails to compile.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };

} // namespace

std::expected<void, error::Error> run(cli::MeetingCommand command, const db_core::Db &db,
                                      bool json) {
  return std::visit(Overloaded{
                        [&](const cli::List &c) { return run_list(c, db, json); },
                        [&](const cli::Get &c) { return run_get(c, db, json); },
                        [&](const cli::Note &c) { return run_note(c, db, json); },
                        [&](const cli::Transcript &c) { return run_transcript(c, db, json); },
                        [&](const cli::History &c) { return run_history(c, db, json); },
                        [&](const cli::Export &c) { return run_export(c, db, json); },
                    },
                    command);
}

} // namespace ovrin::commands::meetings
