// Reads arbitrary bytes as stored rich-text JSON, with the nesting limit the
// meeting access layer applies, and converts the document to Markdown.
#include "ovrin/agent_access/json_text.hpp"
#include "ovrin/tiptap/tiptap.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  const auto document = ovrin::agent_access::parse_json_text(text);
  if (document) {
    (void)ovrin::tiptap::tiptap_json_to_md(*document);
  }
  return 0;
}
