// The MCP server value: what it answers to each request.
#pragma once

#include "mcp/session.hpp"
#include "ovrin/db_core/db.hpp"

#include <memory>
#include <nlohmann/json.hpp>

namespace ovrin::mcp {

// The read-only MCP server. Its only state is the shared database; copies
// share it. Thread-safe: requests are handled on many threads at once and
// share nothing but the database's pool.
class OvrinMcpServer final : public RequestHandler {
public:
  explicit OvrinMcpServer(std::shared_ptr<db_core::Db> db) : m_db(std::move(db)) {}

  // The answer to initialize, the same for every client: protocol version
  // "2024-11-05", the tools and resources capabilities, the server's name and
  // version and the usage instructions.
  [[nodiscard]] static nlohmann::ordered_json server_description();

  // Dispatches one request to its handler; methods the server does not
  // implement, and requests whose params do not fit, get -32601.
  [[nodiscard]] Reply handle(const ClientRequest& request, std::stop_token stop) const override;

  [[nodiscard]] const db_core::Db& db() const noexcept { return *m_db; }

private:
  std::shared_ptr<db_core::Db> m_db;
};

} // namespace ovrin::mcp
