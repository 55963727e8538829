// Parses arbitrary text as an MCP resource address and as a URL, and checks
// that a parsed URL serialises to text that parses to the same URL.
#include "mcp/resource_uri.hpp"
#include "ovrin/url/url.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  (void)ovrin::mcp::parse_resource_uri(text);
  if (const auto url = ovrin::url::parse_url(text)) {
    const auto href = url->href();
    const auto again = ovrin::url::parse_url(href);
    if (!again || again->href() != href) {
      std::abort();
    }
  }
  return 0;
}
