// The grammar's entry, free of CLI11 so that its callers need not include it.
#pragma once

#include "cli.hpp"

#include <expected>
#include <span>
#include <string>

namespace ovrin::cli::detail {

// cli::parse: declares the grammar, parses `argv` and applies `env`. CLI11's
// exceptions, including those of a faulty declaration, end as argument errors
// with their text; nothing is thrown.
[[nodiscard]] std::expected<Args, Outcome> parse_command_line(std::span<const std::string> argv,
                                                              const Environment &env) noexcept;

} // namespace ovrin::cli::detail
