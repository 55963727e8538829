#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ovrin::text {

// Where a byte string stops being valid UTF-8: `valid_up_to` bytes from the
// start are valid; `error_len` is the length of the invalid sequence found
// there, or absent when the input ends in the middle of a character.
struct Utf8Error {
  std::size_t valid_up_to = 0;
  std::optional<std::size_t> error_len;
};

// The first UTF-8 error of `s`, or absent when the whole text is valid
// (surrogates and code points above U+10FFFF are invalid, overlong forms too).
[[nodiscard]] std::optional<Utf8Error> find_utf8_error(std::string_view s) noexcept;

[[nodiscard]] bool is_valid_utf8(std::string_view s) noexcept;

// A copy of `s` with each maximal invalid sequence replaced by U+FFFD.
[[nodiscard]] std::string to_utf8_lossy(std::string_view s);

// Number of Unicode scalar values in valid UTF-8 text.
[[nodiscard]] std::size_t char_count(std::string_view s) noexcept;

// The byte length of the first `n` characters of valid UTF-8 text (the whole
// length when it has fewer).
[[nodiscard]] std::size_t char_prefix_bytes(std::string_view s, std::size_t n) noexcept;

// Decodes the character starting at byte `pos` of valid UTF-8 text and moves
// `pos` past it.
[[nodiscard]] char32_t decode_at(std::string_view s, std::size_t &pos) noexcept;

// Appends the UTF-8 form of `c`.
void append_utf8(std::string &out, char32_t c);

} // namespace ovrin::text
