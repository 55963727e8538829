#pragma once

#include <string_view>

namespace ovrin::db_change::detail {

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF). This component depends on nothing of ours, so it
// keeps this one small check of its own for table names.
[[nodiscard]] bool is_utf8(std::string_view s) noexcept;

} // namespace ovrin::db_change::detail
