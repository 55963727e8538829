#pragma once

// Reading the readable text out of stored word values.

#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

namespace ovrin::agent_access::detail {

// The word's "text" string trimmed of Unicode White_Space, when the word is an
// object whose "text" member is a string; otherwise empty.
[[nodiscard]] std::string_view word_text(const nlohmann::json &word);

// The non-blank word texts of `words`, trimmed, joined with single spaces.
[[nodiscard]] std::string words_text(const std::vector<nlohmann::json> &words);

// The elements of `text` read as one JSON array, or no elements when it is not
// one (not JSON, too deeply nested, or another kind of value).
[[nodiscard]] std::vector<nlohmann::json> json_array_elements(std::string_view text);

} // namespace ovrin::agent_access::detail
