// Differential check: the word-list scanner must accept exactly the texts that
// the full JSON parse reads as an array, count the same elements and hand out
// element texts that parse to the same values; checked in two parts (the
// second from a guessed element boundary, run at once or late), it must give
// what one part gives.
#include "array_split.hpp"
#include "inline_scan_helper.hpp"

#include "ovrin/agent_access/json_array_scan.hpp"
#include "ovrin/agent_access/json_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  const auto parsed = ovrin::agent_access::parse_json_text(text);
  const bool is_array = parsed && parsed->is_array();
  const auto scan = ovrin::agent_access::scan_json_array(text, 1, 3);
  if (scan.has_value() != is_array) {
    std::abort();
  }
  const std::size_t n = scan ? scan->size : 0;
  const std::size_t pages[][2] = {{1, 3}, {n / 2, 3}, {n > 0 ? n - 1 : 0, 5}};
  for (const auto &page : pages) {
    const auto one = ovrin::agent_access::scan_json_array(text, page[0], page[1]);
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
      for (const bool at_post : {true, false}) {
        ovrin::agent_access::detail::InlineHelper helper(at_post);
        const auto split = ovrin::agent_access::detail::scan_json_array_split(
            text, page[0], page[1], helper, size * quarter / 4, 0);
        if (split.has_value() != one.has_value() ||
            (split && (split->size != one->size || split->elements != one->elements))) {
          std::abort();
        }
      }
    }
  }
  if (!scan) {
    return 0;
  }
  if (scan->size != parsed->size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < scan->elements.size(); ++i) {
    const auto element = ovrin::agent_access::parse_json_text(scan->elements[i]);
    if (!element || *element != (*parsed)[i + 1]) {
      std::abort();
    }
  }
  return 0;
}
