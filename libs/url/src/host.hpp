// The URL Standard's host parser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovrin::url::detail {

// Which host parser applies: the opaque-host one for non-special schemes.
enum class HostKind { opaque, domain };

// The host parser of the URL Standard, serialised: an IPv6 address in
// brackets in its compressed form; for `opaque` the text percent-encoded
// (C0 controls and non-ASCII bytes), never lower-cased; for `domain` ASCII
// letters lower-cased and IPv4 forms normalised. Absent on a forbidden code
// point or a bad address.
[[nodiscard]] std::optional<std::string> parse_host(std::string_view input, HostKind kind);

} // namespace ovrin::url::detail
