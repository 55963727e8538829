// One MCP session over a line transport: the initialize handshake, then the
// service loop with one task per request, and the drain at the end of input.
#pragma once

#include "mcp/message.hpp"
#include "mcp/rpc_error.hpp"
#include "mcp/transport.hpp"

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>

namespace ovrin::mcp {

// A request's answer: the result value, or a JSON-RPC error.
using Reply = std::expected<nlohmann::ordered_json, RpcError>;

// Answers requests. `handle` runs on many threads at once, so implementations
// must be safe for concurrent calls. The stop token is requested by the
// client's notifications/cancelled; handlers may ignore it.
class RequestHandler {
public:
  virtual ~RequestHandler() = default;
  [[nodiscard]] virtual Reply handle(const ClientRequest &request, std::stop_token stop) const = 0;
};

// Why a session failed: the handshake did not complete, or the service loop
// could not be joined.
struct SessionError {
  enum class Stage { start, run };
  Stage stage;
  std::string message;
};

struct SessionOptions {
  // How long requests in flight may still finish once the input has ended.
  std::chrono::milliseconds drain_timeout{5000};
  std::size_t worker_threads = 0; // 0: ThreadPool::default_size()
};

// The compact response line for `id` with the reply's result or error.
[[nodiscard]] std::string response_line(const RequestId &id, Reply reply);

// Runs the handshake on the calling thread (answering ping before initialize),
// then the service loop on a thread of its own, and waits for it. Returns once
// the input has ended (or brought an undecodable line) and the requests in
// flight have been answered or the drain time has passed.
[[nodiscard]] std::expected<void, SessionError>
run_session(LineReader &reader, LineWriter &writer, std::shared_ptr<const RequestHandler> handler,
            SessionOptions options = {});

} // namespace ovrin::mcp
