// JSON-RPC error objects of the MCP server and every text they carry.
#pragma once

#include <string>
#include <string_view>

namespace ovrin::mcp {

inline constexpr int k_method_not_found = -32601;
inline constexpr int k_invalid_params = -32602;
inline constexpr int k_internal_error = -32603;

// A JSON-RPC error: written with `code` and `message` only, never `data`.
struct RpcError {
  int code = 0;
  std::string message;

  friend bool operator==(const RpcError &, const RpcError &) = default;
};

// -32601 with the method name as the message: the answer to every method the
// server does not implement and to requests whose params do not fit.
[[nodiscard]] RpcError method_not_found(std::string method);

// The fixed -32602 and -32603 errors of tools and resources.
[[nodiscard]] RpcError tool_not_found();
[[nodiscard]] RpcError tool_task_unsupported();
[[nodiscard]] RpcError task_processing_not_implemented();
[[nodiscard]] RpcError bad_tool_arguments(std::string_view reading_error);
[[nodiscard]] RpcError bad_resource_cursor();
[[nodiscard]] RpcError invalid_resource_uri();
[[nodiscard]] RpcError resource_uri_not_ovrin();
[[nodiscard]] RpcError resource_uri_missing_type();
[[nodiscard]] RpcError bad_transcript_limit();
[[nodiscard]] RpcError bad_transcript_offset();
[[nodiscard]] RpcError unsupported_resource_uri();

// A result value that could not be turned into JSON: -32603 with the
// conversion failure's own text.
[[nodiscard]] RpcError internal_error(std::string message);

} // namespace ovrin::mcp
