// Differential check: the word-list scanner must accept exactly the texts that
// the full JSON parse reads as an array, count the same elements and hand out
// element texts that parse to the same values.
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
