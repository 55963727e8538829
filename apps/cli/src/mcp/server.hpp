// The MCP server value: what it answers to each request.
#pragma once

#include "mcp/session.hpp"
#include "ovrin/agent_access/inputs.hpp"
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
  [[nodiscard]] Reply handle(ClientRequest &request, std::stop_token stop) const override;

  // Tool calls and the resource list and reads use the database and run as
  // tasks of their own; every other request is answered on the reader.
  [[nodiscard]] Execution execution(const ClientRequest &request) const override;

  // The tool handlers: the access operation on the server's database, titles
  // blanked where the tool says so, the record as a structured tool result.
  [[nodiscard]] Reply list_meetings(agent_access::ListMeetingsInput input) const;
  [[nodiscard]] Reply get_meeting(agent_access::GetMeetingInput input) const;
  [[nodiscard]] Reply get_meeting_transcript(agent_access::GetMeetingTranscriptInput input) const;
  [[nodiscard]] Reply
  get_recurring_meeting_history(agent_access::GetRecurringMeetingHistoryInput input) const;

  [[nodiscard]] const db_core::Db &db() const noexcept { return *m_db; }

private:
  std::shared_ptr<db_core::Db> m_db;
};

} // namespace ovrin::mcp
