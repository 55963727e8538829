// Feeds arbitrary bytes to the MCP line decoder and writes the answer line a
// request would get, as the service loop does.
#include "mcp/message.hpp"
#include "mcp/rpc_error.hpp"
#include "mcp/session.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto decoded = ovrin::mcp::decode_line(line);
  if (const auto* request = std::get_if<ovrin::mcp::ClientRequest>(&decoded)) {
    (void)ovrin::mcp::response_line(request->id,
                                    std::unexpected(ovrin::mcp::method_not_found(request->method)));
    (void)request->raw.dump();
  }
  return 0;
}
