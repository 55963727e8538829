#pragma once

#include "cli.hpp"
#include "error.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace ovrin {

// Carries out the one command of `args`: the doctor before any database is
// opened, else opens the database once and runs a `meetings` subcommand or
// the MCP server. Returns the exit code, or the error for the caller to report.
[[nodiscard]] std::expected<std::uint8_t, error::Error> run(cli::Args args);

// True when an argument (the program name included) is exactly "--json".
[[nodiscard]] bool json_requested(std::span<const std::string> argv) noexcept;

// The whole process: scans for --json, parses, runs and reports any failure on
// standard error. Returns the process exit code.
[[nodiscard]] int main_flow(int argc, const char *const *argv);

} // namespace ovrin
