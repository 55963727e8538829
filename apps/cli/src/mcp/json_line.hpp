// Reading one JSON text from an input line.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace ovrin::mcp {

// The deepest nesting of arrays and objects a message may have.
inline constexpr int k_max_json_depth = 127;

// Parses `text` as exactly one JSON value (white space around it allowed).
// Absent when it is no JSON, is not UTF-8, starts with a byte-order mark,
// holds a NUL byte or nests deeper than k_max_json_depth. Objects keep the
// last of duplicate keys.
[[nodiscard]] std::optional<nlohmann::json> parse_json_line(std::string_view text);

} // namespace ovrin::mcp
