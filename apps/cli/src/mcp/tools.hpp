// The four tools: their table, tools/list, tools/call and the mapping of
// access failures to JSON-RPC errors.
#pragma once

#include "mcp/message.hpp"
#include "mcp/session.hpp"
#include "ovrin/agent_access/error.hpp"
#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/records.hpp"

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace ovrin::mcp {

class OvrinMcpServer;

// One entry of the tool table: the descriptor as tools/list writes it (name,
// description, inputSchema, annotations) and the handler that reads the
// arguments into the tool's input record and calls the server.
struct Tool {
  std::string_view name;
  Reply (*call)(const OvrinMcpServer &server, nlohmann::json arguments);
  nlohmann::ordered_json (*attr)();
};

// The descriptor builders, one per tool.
[[nodiscard]] nlohmann::ordered_json list_meetings_tool_attr();
[[nodiscard]] nlohmann::ordered_json get_meeting_tool_attr();
[[nodiscard]] nlohmann::ordered_json get_meeting_transcript_tool_attr();
[[nodiscard]] nlohmann::ordered_json get_recurring_meeting_history_tool_attr();

// The tool table in the order list_meetings, get_meeting,
// get_meeting_transcript, get_recurring_meeting_history.
[[nodiscard]] std::vector<Tool> tool_router();

// A descriptor with the shared members: name, description, the input
// schema and the read-only annotations.
[[nodiscard]] nlohmann::ordered_json
tool_descriptor(std::string_view name, std::string_view description, nlohmann::json input_schema);

// tools/list: the four descriptors sorted by name.
[[nodiscard]] Reply list_tools();

// tools/call: the task check, the lookup and the tool's handler, which takes
// the call's arguments.
[[nodiscard]] Reply call_tool(const OvrinMcpServer &server, request::CallTool &call);

// An access failure as a JSON-RPC error: not found -32602, database -32603,
// each with the failure's display text.
[[nodiscard]] RpcError command_error(const agent_access::Error &error);

// The structured tool result of a generic JSON value: one text item holding
// its compact text, the value as structuredContent, and isError false. A value
// that cannot be written (invalid UTF-8) gives internal_error.
[[nodiscard]] Reply structured_result(const nlohmann::json &value);

// The structured tool result of a value already written as compact JSON
// text (valid UTF-8, keys sorted as a generic value keeps them): the bytes
// structured_result gives for that value, without building it.
[[nodiscard]] Reply written_structured_result(std::string_view compact_json);

// The structured tool result of a record in its generic JSON form; a record
// that cannot be converted gives internal_error.
template <typename Record> [[nodiscard]] Reply record_result(const Record &record) {
  nlohmann::json value;
  try {
    value = agent_access::to_json<nlohmann::json>(record);
  } catch (const nlohmann::json::exception &e) {
    return std::unexpected(internal_error(e.what()));
  }
  return structured_result(value);
}

// The page with every automatically generated title blanked.
[[nodiscard]] agent_access::MeetingPage without_automatic_titles(agent_access::MeetingPage page);

} // namespace ovrin::mcp
