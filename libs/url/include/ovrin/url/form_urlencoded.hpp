// Name-value pairs of an application/x-www-form-urlencoded text, such as a
// URL's query.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovrin::url {

// The name-value pairs of an application/x-www-form-urlencoded text, in order:
// split at "&", empty pieces skipped, "+" read as a space, percent-escapes
// decoded, invalid UTF-8 replaced by U+FFFD. Pure: safe to call from any
// thread.
[[nodiscard]] std::vector<std::pair<std::string, std::string>>
parse_form_urlencoded(std::string_view input);

} // namespace ovrin::url
