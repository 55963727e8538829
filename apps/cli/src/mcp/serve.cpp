#include "mcp/serve.hpp"

namespace ovrin::mcp {

// Temporary: the server lands with the MCP module.
std::expected<void, error::Error> serve(std::shared_ptr<db_core::Db>) {
  return std::unexpected(error::Error::operation_failed(error::Context::start_mcp_server,
                                                        "the mcp command is not available yet"));
}

} // namespace ovrin::mcp
