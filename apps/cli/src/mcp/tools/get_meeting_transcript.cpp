#include "mcp/server.hpp"
#include "mcp/tools.hpp"
#include "ovrin/agent_access/stored_transcript_page.hpp"
#include "ovrin/agent_access/transcript_pages.hpp"

namespace ovrin::mcp {

nlohmann::ordered_json get_meeting_transcript_tool_attr() {
  return tool_descriptor(
      "get_meeting_transcript",
      "Get a bounded page of transcript words and readable text for an Ovrin meeting. Pass "
      "pagination.next_offset as offset to continue.",
      agent_access::GetMeetingTranscriptInput::json_schema());
}

// A transcript page carries no titles, so it is returned as it is. Its JSON
// is written from the words' stored text.
Reply OvrinMcpServer::get_meeting_transcript(agent_access::GetMeetingTranscriptInput input) const {
  auto page = agent_access::get_stored_transcript_page(db(), std::move(input));
  if (!page) {
    return std::unexpected(command_error(page.error()));
  }
  std::string json;
  try {
    agent_access::append_page_json(json, *page);
  } catch (const nlohmann::json::exception &e) {
    return std::unexpected(internal_error(e.what()));
  }
  return structured_result_text(json);
}

} // namespace ovrin::mcp
