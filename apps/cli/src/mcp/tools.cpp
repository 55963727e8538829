/*
 * Builds the tool table, answers tools/list and tools/call from it, and turns tool results and
 * access failures into MCP replies. Each entry pairs a name with a read_and_call instance and with
 * the function that builds its descriptor; read_and_call parses the arguments into the tool's
 * input record, then calls the matching OvrinMcpServer method. tool_router builds a new table on
 * every call, so list_tools and call_tool each work on their own copy. A reply built as a JSON
 * value and one written straight as text have the same members in the same order.
 */
#include "mcp/tools.hpp"

#include "mcp/server.hpp"
#include "ovrin/agent_access/json_text.hpp"

#include <algorithm>

namespace ovrin::mcp {

namespace {

using OJson = nlohmann::ordered_json;

// Reads the arguments into the tool's input record, then runs its handler.
template <typename Input, Reply (OvrinMcpServer::*Handler)(Input) const>
Reply read_and_call(const OvrinMcpServer &server, nlohmann::json arguments) {
  // A parse failure becomes the bad-arguments error, and the handler is never called.
  auto input = Input::from_json(std::move(arguments));
  if (!input) {
    return std::unexpected(bad_tool_arguments(input.error()));
  }
  return (server.*Handler)(std::move(*input));
}

} // namespace

std::vector<Tool> tool_router() {
  using namespace agent_access;
  return {
      {"list_meetings", &read_and_call<ListMeetingsInput, &OvrinMcpServer::list_meetings>,
       &list_meetings_tool_attr},
      {"get_meeting", &read_and_call<GetMeetingInput, &OvrinMcpServer::get_meeting>,
       &get_meeting_tool_attr},
      {"get_meeting_transcript",
       &read_and_call<GetMeetingTranscriptInput, &OvrinMcpServer::get_meeting_transcript>,
       &get_meeting_transcript_tool_attr},
      {"get_recurring_meeting_history",
       &read_and_call<GetRecurringMeetingHistoryInput,
                      &OvrinMcpServer::get_recurring_meeting_history>,
       &get_recurring_meeting_history_tool_attr},
  };
}

OJson tool_descriptor(std::string_view name, std::string_view description,
                      nlohmann::json input_schema) {
  OJson descriptor;
  descriptor["name"] = name;
  descriptor["description"] = description;
  descriptor["inputSchema"] = OJson(std::move(input_schema));
  descriptor["annotations"] = {{"readOnlyHint", true},
                               {"destructiveHint", false},
                               {"idempotentHint", true},
                               {"openWorldHint", false}};
  return descriptor;
}

Reply list_tools() {
  auto tools = tool_router();
  // Sorting by name gives get_meeting, get_meeting_transcript, get_recurring_meeting_history,
  // list_meetings, because a name that is a prefix of another sorts first.
  std::sort(tools.begin(), tools.end(),
            [](const Tool &a, const Tool &b) { return a.name < b.name; });
  OJson list = OJson::array();
  for (const auto &tool : tools) {
    list.push_back(tool.attr());
  }
  return OJson{{"tools", std::move(list)}};
}

Reply call_tool(const OvrinMcpServer &server, request::CallTool &call) {
  const auto tools = tool_router();
  const auto found = std::find_if(tools.begin(), tools.end(),
                                  [&](const Tool &tool) { return tool.name == call.name; });
  // The task check comes before the not-found check, so a task request for an unknown name gets
  // the task error rather than tool_not_found.
  if (call.has_task) {
    // No tool runs as a task, and queueing tasks for unknown tools is not offered.
    return std::unexpected(found != tools.end() ? tool_task_unsupported()
                                                : task_processing_not_implemented());
  }
  if (found == tools.end()) {
    return std::unexpected(tool_not_found());
  }
  return found->call(server, std::move(call.arguments));
}

RpcError command_error(const agent_access::Error &error) {
  // Only a not-found failure counts as bad parameters; every other failure is reported as
  // internal.
  return RpcError{error.not_found() != nullptr ? k_invalid_params : k_internal_error,
                  error.message()};
}

Reply structured_result(const nlohmann::json &value) {
  try {
    OJson item;
    item["type"] = "text";
    // dump throws on text that is not valid UTF-8, and the catch below turns that into
    // internal_error instead of letting it escape.
    item["text"] = value.dump();
    OJson result;
    result["content"] = OJson::array({std::move(item)});
    result["structuredContent"] = OJson(value);
    result["isError"] = false;
    return result;
  } catch (const nlohmann::json::exception &e) {
    return std::unexpected(internal_error(e.what()));
  }
}

Reply written_structured_result(std::string_view compact_json) {
  // The members structured_result gives, in its order.
  std::string text;
  // The JSON appears twice, once as an escaped string and once raw, and the fixed member text fits
  // in the extra 128 bytes; escapes can still make the string grow past this.
  text.reserve(2 * compact_json.size() + 128);
  text.append(R"({"content":[{"type":"text","text":)");
  agent_access::append_json_string(text, compact_json);
  text.append(R"(}],"structuredContent":)");
  text.append(compact_json);
  text.append(R"(,"isError":false})");
  return ReplyResult::written(std::move(text));
}

agent_access::MeetingPage without_automatic_titles(agent_access::MeetingPage page) {
  for (auto &item : page.meetings) {
    item = agent_access::MeetingListItem::without_automatic_title(std::move(item));
  }
  return page;
}

} // namespace ovrin::mcp
