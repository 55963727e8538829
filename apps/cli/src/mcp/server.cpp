/*
 * Answers each decoded MCP request. The request's kind selects a handler through a visitor.
 * Initialize, ping, the tool list, the resource templates, prompts and completion are built here
 * without the database. Tool calls, the resource list and resource reads are passed to free
 * functions along with the server itself. `execution` sends exactly those three kinds to tasks of
 * their own, matching the handlers that are given the server.
 */
#include "mcp/server.hpp"

#include "mcp/resources.hpp"
#include "mcp/tools.hpp"

namespace ovrin::mcp {

namespace {

constexpr const char *k_protocol_version = "2024-11-05";
constexpr const char *k_server_name = "ovrin";
constexpr const char *k_server_version = "0.1.0";
constexpr const char *k_instructions =
    "Read-only, local access to Ovrin meeting data. Start with list_meetings to resolve a "
    "meeting_id, then call get_meeting for notes, summaries, participants, and action items. "
    "Request transcript pages with get_meeting_transcript and continue with "
    "pagination.next_offset; each page is capped at 500 words. Use get_recurring_meeting_history "
    "for series context. Never invent meeting ids, access SQLite directly, or claim a write "
    "occurred: every tool is idempotent and performs no writes.";

using Json = nlohmann::ordered_json;

// Merges several lambdas into one visitor, with each lambda's call operator as one overload; the
// deduction guide on the next line lets braces deduce the lambda types.
template <typename... Fs> struct Overloaded : Fs... { using Fs::operator()...; };
template <typename... Fs> Overloaded(Fs...) -> Overloaded<Fs...>;

} // namespace

nlohmann::ordered_json OvrinMcpServer::server_description() {
  Json description;
  description["protocolVersion"] = k_protocol_version;
  // The empty objects advertise the resources and tools capabilities with no further flags.
  description["capabilities"] = {{"resources", Json::object()}, {"tools", Json::object()}};
  description["serverInfo"] = {{"name", k_server_name}, {"version", k_server_version}};
  description["instructions"] = k_instructions;
  return description;
}

Reply OvrinMcpServer::handle(ClientRequest &request, std::stop_token /*stop*/) const {
  return std::visit(
      Overloaded{
          [](const request::Initialize &) -> Reply { return server_description(); },
          [](const request::Ping &) -> Reply { return Json::object(); },
          [](const request::ListTools &) -> Reply { return list_tools(); },
          [this](request::CallTool &call) -> Reply { return call_tool(*this, call); },
          [](const request::ListResourceTemplates &) -> Reply { return list_resource_templates(); },
          [this](const request::ListResources &list) -> Reply {
            return list_resources(*this, list.cursor);
          },
          [this](const request::ReadResource &read) -> Reply {
            return read_resource(*this, read.uri);
          },
          [](const request::ListPrompts &) -> Reply {
            // Prompts and completion get empty lists rather than an error.
            return Json{{"prompts", Json::array()}};
          },
          [](const request::Complete &) -> Reply {
            return Json{{"completion", {{"values", Json::array()}}}};
          },
          // The request is answered once, so its method name may be taken.
          [&](const auto &) -> Reply {
            // This generic lambda is chosen only for kinds with no exact overload above, because a
            // non-template overload wins over a template on an equal match.
            return std::unexpected(method_not_found(std::move(request.method)));
          },
      },
      request.kind);
}

Execution OvrinMcpServer::execution(const ClientRequest &request) const {
  // For example, a ping makes all three tests false and so is answered on the reader.
  const bool reads_database = std::holds_alternative<request::CallTool>(request.kind) ||
                              std::holds_alternative<request::ListResources>(request.kind) ||
                              std::holds_alternative<request::ReadResource>(request.kind);
  return reads_database ? Execution::own_task : Execution::on_reader;
}

} // namespace ovrin::mcp
