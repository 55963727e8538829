#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace ovrin::agent_access {

// The deepest nesting of arrays and objects that stored JSON may have; one
// level more is a parse failure.
inline constexpr std::size_t k_max_json_depth = 127;

// Parses `text` as exactly one JSON document (only JSON whitespace around it)
// into a generic value. Fails when the text is not such a document, when its
// arrays and objects nest deeper than k_max_json_depth, when it begins with a
// UTF-8 byte order mark or when it holds a NUL byte anywhere. The error is the
// JSON reader's own message, or for the three extra rules "JSON nesting
// exceeds 127 levels", "JSON text begins with a byte order mark" and "JSON
// text contains a NUL byte". Never throws. Thread-safe (no shared state).
[[nodiscard]] std::expected<nlohmann::json, std::string> parse_json_text(std::string_view text);

// Appends `text` (valid UTF-8) as a JSON string, quotes included, exactly as
// the JSON writer writes it: only the quotation mark, the reverse solidus and
// the control characters U+0000 to U+001F are escaped (\b, \t, \n, \f, \r,
// else \u00xx in lowercase); every other byte stands as it is. Pure.
void append_json_string(std::string &out, std::string_view text);

} // namespace ovrin::agent_access
