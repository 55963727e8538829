// IPv4 and IPv6 host addresses as the URL Standard reads and writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovrin::url::detail {

// Whether a domain's last dot-separated label (a trailing empty one ignored)
// is a number, so that the domain must parse as an IPv4 address.
[[nodiscard]] bool ends_in_number(std::string_view domain);

// An IPv4 address of one to four decimal, octal ("0" prefix) or hexadecimal
// ("0x") numbers, as dotted decimal text. Absent when a number is invalid or
// out of range.
[[nodiscard]] std::optional<std::string> parse_ipv4(std::string_view input);

// An IPv6 address (the text between the brackets), serialised in brackets
// with the first longest run of zero pieces compressed. Absent when invalid.
[[nodiscard]] std::optional<std::string> parse_ipv6_host(std::string_view input);

} // namespace ovrin::url::detail
