// JSON-RPC 2.0 messages a client sends, decoded from one input line.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ovrin::mcp {

// Request ids are strings or integers and are echoed back exactly.
using RequestId = nlohmann::json;

// The MCP requests the server answers itself, with their typed params. Any
// other method, and a known method whose params do not fit it, is `Unknown`.
namespace request {
struct Initialize {};
struct Ping {};
struct ListTools {};
struct CallTool {
  std::string name;
  nlohmann::json arguments; // an object; empty when absent or null; moved out of the message
  bool has_task = false;
};
struct ListResources {
  std::optional<std::string> cursor;
};
struct ListResourceTemplates {};
struct ReadResource {
  std::string uri;
};
struct ListPrompts {};
struct Complete {};
struct Unknown {};
} // namespace request

using RequestKind =
    std::variant<request::Initialize, request::Ping, request::ListTools, request::CallTool,
                 request::ListResources, request::ListResourceTemplates, request::ReadResource,
                 request::ListPrompts, request::Complete, request::Unknown>;

struct ClientRequest {
  RequestId id;
  std::string method;
  RequestKind kind;
};

// A notification; `cancelled` holds the request id of a well-formed
// notifications/cancelled. Every other notification has no effect.
struct ClientNotification {
  std::string method;
  std::optional<RequestId> cancelled;
};

// A response or error object sent by the client; the server sends no
// requests, so these are never expected and are ignored.
struct ClientResponse {};

// A line that is skipped: a notification of a method outside MCP that does
// not decode.
struct SkippedLine {};

// A line that ends the input: not JSON, not UTF-8, empty, or no JSON-RPC 2.0
// message.
struct UndecodableLine {};

using DecodedLine =
    std::variant<ClientRequest, ClientNotification, ClientResponse, SkippedLine, UndecodableLine>;

// Decodes one line (without its line break) into a client message. The
// decoded message keeps only what the server reads (large params are moved,
// not copied, into it); the line itself holds the message as received.
[[nodiscard]] DecodedLine decode_line(std::string_view line);

} // namespace ovrin::mcp
