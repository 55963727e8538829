#pragma once

#include "error.hpp"

#include "ovrin/db_core/db.hpp"

#include <expected>
#include <memory>

namespace ovrin::mcp {

// Serves the read-only MCP server over standard input and output until its
// input ends; the server keeps `db`. Fails with "start MCP server" when the
// handshake fails and "run MCP server" when the serving task fails.
[[nodiscard]] std::expected<void, error::Error> serve(std::shared_ptr<db_core::Db> db);

} // namespace ovrin::mcp
