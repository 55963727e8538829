// One MCP session over a line transport: the initialize handshake, then the
// service loop with one task per request, and the drain at the end of input.
#pragma once

#include "mcp/message.hpp"
#include "mcp/rpc_error.hpp"
#include "mcp/task_runner.hpp"
#include "mcp/transport.hpp"

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>

namespace ovrin::mcp {

// A request's result: a JSON value, or the value already written as compact
// JSON text (a large result written straight from stored text, so that no
// JSON value is built for it). Implicitly made from a value.
class ReplyResult {
public:
  ReplyResult(nlohmann::ordered_json value) : m_value(std::move(value)) {}

  // A result whose compact JSON text is `text`, which must be valid JSON in
  // the compact form; it is placed into the response as it stands.
  [[nodiscard]] static ReplyResult written(std::string text) {
    ReplyResult result(nlohmann::ordered_json{});
    result.m_text = std::move(text);
    result.m_written = true;
    return result;
  }

  // The value; null for a written result.
  [[nodiscard]] nlohmann::ordered_json &value() noexcept { return m_value; }
  // The written text, or null when the result is a value.
  [[nodiscard]] std::string *text() noexcept { return m_written ? &m_text : nullptr; }

private:
  nlohmann::ordered_json m_value;
  std::string m_text;
  bool m_written = false;
};

// A request's answer: the result, or a JSON-RPC error.
using Reply = std::expected<ReplyResult, RpcError>;

// Where a request is handled.
enum class Execution {
  // On the thread that reads the input, before the next line is read: for
  // requests that only compute their answer and never wait.
  on_reader,
  // As a task of its own, running beside every other request: for requests
  // that may wait (database reads wait for a connection and for SQLite).
  own_task,
};

// Answers requests. `handle` runs on many threads at once, so implementations
// must be safe for concurrent calls. Each request is handled once, and
// `handle` may move its params and method name out (a large argument is then
// never copied); the id stays. The stop token is requested by the client's
// notifications/cancelled; handlers may ignore it.
class RequestHandler {
public:
  virtual ~RequestHandler() = default;
  [[nodiscard]] virtual Reply handle(ClientRequest &request, std::stop_token stop) const = 0;
  // Where `request` is to be handled; by default as a task of its own.
  [[nodiscard]] virtual Execution execution(const ClientRequest & /*request*/) const {
    return Execution::own_task;
  }
};

// Why a session failed: the handshake did not complete, or the service loop
// could not be joined.
struct SessionError {
  enum class Stage { start, run };
  Stage stage;
  std::string message;
};

struct SessionOptions {
  // How long, once the input has ended, the requests already read may still
  // finish and their answers be written.
  std::chrono::milliseconds drain_timeout{5000};
  // The threads of the requests that run as tasks of their own.
  TaskRunner::Limits tasks;
};

// The compact response line for `id` with the reply's result or error; the
// reply's values are moved into the line, not copied.
[[nodiscard]] std::string response_line(const RequestId &id, Reply reply);

// Runs the handshake on the calling thread (answering ping before initialize),
// then the service loop on a thread of its own, and waits for it. The service
// loop reads one line after another; requests handled on the reader are
// answered before the next line is read, the others start at once as tasks of
// their own. Answers go out through one writer in completion order. Returns
// once the input has ended (or brought an undecodable line) and every request
// read before has been answered, or the drain time has passed: answers not
// written by then are dropped, and a writer blocked on an output nobody reads
// is left behind (it keeps `writer` alive), as are tasks still running (they
// keep `handler` alive).
[[nodiscard]] std::expected<void, SessionError>
run_session(LineReader &reader, std::shared_ptr<LineWriter> writer,
            std::shared_ptr<const RequestHandler> handler, SessionOptions options = {});

} // namespace ovrin::mcp
