#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace ovrin::agent_access {

// A JSON array checked and counted without building its values.
struct JsonArrayScan {
  // Number of elements of the array.
  std::size_t size = 0;
  // The text of each requested element (no surrounding whitespace), in order.
  std::vector<std::string_view> elements;
};

// Checks `text` by exactly the rules of parse_json_text (one document, nesting
// of at most 127 levels, no leading byte order mark, no NUL byte, numbers that
// overflow a double refused) and that the document is an array. On success
// gives the array's size and the texts of the elements with indices from
// `first` up to (not including) `first + count`; each of these texts parses to
// the element's value. Absent when parse_json_text would fail or give anything
// but an array. Much cheaper than parsing: only the requested elements are
// looked at again. Thread-safe (no shared state); the views point into `text`.
[[nodiscard]] std::optional<JsonArrayScan> scan_json_array(std::string_view text, std::size_t first,
                                                           std::size_t count);

// Called with each element's index and text (no surrounding whitespace).
using ElementVisitor = std::function<void(std::size_t index, std::string_view element)>;

// Checks `text` by the rules of scan_json_array and calls `visit` with every
// element in order while it does; gives the array's size, or absent when the
// text is not such an array (elements before the fault have been visited).
[[nodiscard]] std::optional<std::size_t> for_each_json_array_element(std::string_view text,
                                                                     const ElementVisitor &visit);

} // namespace ovrin::agent_access
