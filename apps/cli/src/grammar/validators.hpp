// The value checks the grammar attaches to its options, as CLI11 runs them:
// each may rewrite the value and returns the empty text when it is accepted,
// else the message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ovrin::cli::detail {

using ValueCheck = std::function<std::string(std::string &)>;

// Refuses a value that is not valid UTF-8 ("invalid UTF-8 in value").
[[nodiscard]] ValueCheck utf8_text();

// Refuses the empty text ("a path must not be empty").
[[nodiscard]] ValueCheck non_empty_path();

// Reads a decimal u32 within [min, max] (ASCII digits, one leading "+" allowed)
// and leaves the plain digits in the value, so that CLI11's own conversion
// (which would read "010" as octal) sees no prefix.
[[nodiscard]] ValueCheck decimal_u32(std::uint32_t min, std::uint32_t max);

} // namespace ovrin::cli::detail
