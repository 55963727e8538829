#include "mcp/server.hpp"
#include "mcp/tools.hpp"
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
  return record_result(agent_access::Meeting::without_automatic_title(std::move(*meeting)));
}

} // namespace ovrin::mcp
