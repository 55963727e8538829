#pragma once

// Compact JSON text written straight into a string, byte for byte as the JSON
// writer's compact `dump()` writes the same values, without building a JSON
// value first. Text that is not UTF-8, which the JSON writer refuses with an
// exception, makes these functions return false instead; `out` then holds a
// partial text that the caller throws away. Pure; thread-safe.

#include "ovrin/agent_access/records.hpp"

#include <string>
#include <string_view>

namespace ovrin::agent_access {

// Appends `text` as a JSON string: the quotation mark and the backslash, and
// the control characters U+0000 to U+001F escaped (short forms for \b \t \n
// \f \r, else \u00XX with lowercase digits), every other byte as it is.
// False when `text` is not UTF-8.
[[nodiscard]] bool append_json_string(std::string &out, std::string_view text);

// Appends the generic form of `meeting` in the compact layout: exactly
// to_json<nlohmann::json>(meeting).dump(), keys in ascending byte order.
// False when one of its texts is not UTF-8.
[[nodiscard]] bool append_generic_json(std::string &out, const Meeting &meeting);

} // namespace ovrin::agent_access
