// Percent-encoding and decoding as the URL parser uses them.
#pragma once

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

// The value of one hexadecimal digit of either case, or -1.
[[nodiscard]] int hex_value(char c) noexcept;

} // namespace ovrin::url::detail
