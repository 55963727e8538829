/*
 * Declares the list_meetings tool and its handler, which reads one page of meetings from the
 * database, blanks automatic titles and returns the page as a structured result.
 */
#include "mcp/server.hpp"
#include "mcp/tools.hpp"
#include "ovrin/agent_access/meeting_list.hpp"

namespace ovrin::mcp {

nlohmann::ordered_json list_meetings_tool_attr() {
  return tool_descriptor(
      "list_meetings",
      "List recent Ovrin meetings with pagination metadata. Use query to narrow by title or "
      "meeting id, then pass next_offset as offset to continue.",
      agent_access::ListMeetingsInput::json_schema());
}

Reply OvrinMcpServer::list_meetings(agent_access::ListMeetingsInput input) const {
  auto page = agent_access::list_meetings(db(), std::move(input));
  if (!page) {
    return std::unexpected(command_error(page.error()));
  }
  // Titles are blanked before conversion, so the text item and structuredContent show the same
  // page.
  return record_result(without_automatic_titles(std::move(*page)));
}

} // namespace ovrin::mcp
