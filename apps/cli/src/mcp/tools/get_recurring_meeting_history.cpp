/*
 * Declares the get_recurring_meeting_history tool and its handler, which loads one page of
 * meetings from a series, blanks their automatic titles and returns the page as a structured
 * result.
 */
#include "mcp/server.hpp"
#include "mcp/tools.hpp"
#include "ovrin/agent_access/meeting_list.hpp"

namespace ovrin::mcp {

nlohmann::ordered_json get_recurring_meeting_history_tool_attr() {
  return tool_descriptor("get_recurring_meeting_history",
                         "List meetings in the same recurring series as the supplied meeting, "
                         "newest first, with pagination metadata.",
                         agent_access::GetRecurringMeetingHistoryInput::json_schema());
}

Reply OvrinMcpServer::get_recurring_meeting_history(
    agent_access::GetRecurringMeetingHistoryInput input) const {
  auto page = agent_access::get_recurring_meeting_history(db(), std::move(input));
  if (!page) {
    // A failed load goes through command_error: not found becomes invalid params, and anything
    // else becomes internal.
    return std::unexpected(command_error(page.error()));
  }
  return record_result(without_automatic_titles(std::move(*page)));
}

} // namespace ovrin::mcp
