#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovrin::agent_access {

// Appends the block "## {heading}\n\n{body}" with the body trimmed of Unicode
// White_Space, or nothing when the body is blank. The heading is used as is.
void push_section(std::vector<std::string> &blocks, std::string_view heading,
                  std::string_view body);

} // namespace ovrin::agent_access
