#pragma once

#include "cli.hpp"
#include "error.hpp"

#include "ovrin/db_core/db.hpp"

#include <expected>

namespace ovrin::commands::meetings {

// Runs one `meetings` subcommand on the open database and writes its one
// result (text, or the JSON envelope with `json`) to standard output, or into
// the export file. On failure nothing has been written to standard output.
[[nodiscard]] std::expected<void, error::Error> run(cli::MeetingCommand command,
                                                    const db_core::Db &db, bool json);

} // namespace ovrin::commands::meetings
