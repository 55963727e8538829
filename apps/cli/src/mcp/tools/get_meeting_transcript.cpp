#include "mcp/server.hpp"
#include "mcp/tools.hpp"
#include "ovrin/agent_access/transcript_pages.hpp"

namespace ovrin::mcp {

nlohmann::ordered_json get_meeting_transcript_tool_attr() {
  return tool_descriptor(
      "get_meeting_transcript",
      "Get a bounded page of transcript words and readable text for an Ovrin meeting. Pass "
      "pagination.next_offset as offset to continue.",
      agent_access::GetMeetingTranscriptInput::json_schema());
}

// A transcript page carries no titles, so it is returned as it is.
Reply OvrinMcpServer::get_meeting_transcript(agent_access::GetMeetingTranscriptInput input) const {
  auto page = agent_access::get_meeting_transcript(db(), std::move(input));
  if (!page) {
    return std::unexpected(command_error(page.error()));
  }
  return record_result(*page);
}

} // namespace ovrin::mcp
