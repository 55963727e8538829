#pragma once

// The `meetings` subcommands, one family per source file. Each calls one
// access operation, builds its whole output string and writes it once.

#include "cli.hpp"
#include "error.hpp"

#include "ovrin/db_core/db.hpp"

#include <expected>

namespace ovrin::commands::meetings {

// list.cpp
[[nodiscard]] std::expected<void, error::Error> run_list(const cli::List &command,
                                                         const db_core::Db &db, bool json);
[[nodiscard]] std::expected<void, error::Error> run_history(const cli::History &command,
                                                            const db_core::Db &db, bool json);
// get.cpp
[[nodiscard]] std::expected<void, error::Error> run_get(const cli::Get &command,
                                                        const db_core::Db &db, bool json);
[[nodiscard]] std::expected<void, error::Error> run_note(const cli::Note &command,
                                                         const db_core::Db &db, bool json);
// transcript.cpp
[[nodiscard]] std::expected<void, error::Error> run_transcript(const cli::Transcript &command,
                                                               const db_core::Db &db, bool json);
// export.cpp
[[nodiscard]] std::expected<void, error::Error> run_export(const cli::Export &command,
                                                           const db_core::Db &db, bool json);

} // namespace ovrin::commands::meetings
