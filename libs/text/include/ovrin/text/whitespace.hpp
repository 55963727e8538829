#pragma once

#include <string_view>

namespace ovrin::text {

// True for the code points with the Unicode White_Space property: U+0009 to
// U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F and U+3000.
[[nodiscard]] bool is_white_space(char32_t c) noexcept;

// The text without leading and trailing White_Space characters. The input is
// expected to be UTF-8; bytes that do not form a character end the trim there.
[[nodiscard]] std::string_view trim(std::string_view s) noexcept;
[[nodiscard]] std::string_view trim_start(std::string_view s) noexcept;
[[nodiscard]] std::string_view trim_end(std::string_view s) noexcept;

// True when the text is empty after trimming White_Space at both ends.
[[nodiscard]] bool is_blank(std::string_view s) noexcept;

} // namespace ovrin::text
