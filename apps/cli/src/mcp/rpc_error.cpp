/*
 * Builds each RpcError the server sends. method_not_found and internal_error carry text from the
 * caller. The other -32602 errors share the invalid helper and carry fixed messages, apart from
 * bad_tool_arguments, and task_processing_not_implemented is a fixed -32603.
 */
#include "mcp/rpc_error.hpp"

#include <fmt/format.h>

namespace ovrin::mcp {

namespace {
// Shared builder for every -32602 error below.
RpcError invalid(std::string message) { return RpcError{k_invalid_params, std::move(message)}; }
} // namespace

RpcError method_not_found(std::string method) {
  return RpcError{k_method_not_found, std::move(method)};
}

RpcError tool_not_found() { return invalid("tool not found"); }

RpcError tool_task_unsupported() { return invalid("Tool does not support task-based invocation"); }

RpcError task_processing_not_implemented() {
  return RpcError{k_internal_error, "Task processing not implemented"};
}

// The reading error follows a fixed prefix: "missing field" gives "failed to deserialize
// parameters: missing field".
RpcError bad_tool_arguments(std::string_view reading_error) {
  return invalid(fmt::format("failed to deserialize parameters: {}", reading_error));
}

RpcError bad_resource_cursor() { return invalid("resource cursor must be an integer"); }

RpcError invalid_resource_uri() { return invalid("invalid Ovrin resource URI"); }

RpcError resource_uri_not_ovrin() { return invalid("resource URI must use the ovrin scheme"); }

RpcError resource_uri_missing_type() { return invalid("resource URI is missing a type"); }

RpcError bad_transcript_limit() { return invalid("transcript limit must be an integer"); }

RpcError bad_transcript_offset() { return invalid("transcript offset must be an integer"); }

RpcError unsupported_resource_uri() { return invalid("unsupported Ovrin resource URI"); }

RpcError internal_error(std::string message) {
  return RpcError{k_internal_error, std::move(message)};
}

} // namespace ovrin::mcp
