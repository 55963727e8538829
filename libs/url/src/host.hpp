// Pieces of the URL parser shared by its state machine: percent-encode sets,
// percent-decoding and the host parser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovrin::url::detail {

// The percent-encode sets of the URL Standard, from the smallest up.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

// Appends byte `c` to `out`, percent-encoded when it is in `set`. Bytes above
// 0x7E (UTF-8 continuation and lead bytes) are always encoded.
void append_encoded(std::string &out, unsigned char c, EncodeSet set);

// Decodes every "%XY" with two hexadecimal digits; other "%" stay as they are.
[[nodiscard]] std::string percent_decode(std::string_view input);

// Which host parser applies: the opaque-host one for non-special schemes.
enum class HostKind { opaque, domain };

// The host parser of the URL Standard, serialised. Absent on failure.
[[nodiscard]] std::optional<std::string> parse_host(std::string_view input, HostKind kind);

} // namespace ovrin::url::detail
