#include "mcp/server.hpp"
#include "mcp/tools.hpp"
#include "ovrin/agent_access/json_writer.hpp"
#include "ovrin/agent_access/meeting_load.hpp"

namespace ovrin::mcp {

nlohmann::ordered_json get_meeting_tool_attr() {
  return tool_descriptor(
      "get_meeting",
      "Get one Ovrin meeting with its canonical note, summaries, participants, and action "
      "items. Use get_meeting_transcript separately for transcript words.",
      agent_access::GetMeetingInput::json_schema());
}

Reply OvrinMcpServer::get_meeting(agent_access::GetMeetingInput input) const {
  auto meeting = agent_access::get_meeting(db(), input);
  if (!meeting) {
    return std::unexpected(command_error(meeting.error()));
  }
  const auto blanked = agent_access::Meeting::without_automatic_title(std::move(*meeting));
  // The result is written as text at once; only a text that is not UTF-8,
  // which the row readers never let through, takes the value's path, which
  // names the failure.
  std::string json;
  if (agent_access::append_generic_json(json, blanked)) {
    return structured_result_text(json);
  }
  return record_result(blanked);
}

} // namespace ovrin::mcp
