#include "mcp/session.hpp"

#include "mcp/json_line.hpp"
#include "mcp/output_queue.hpp"
#include "ovrin/heap_release/heap_release.hpp"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <fmt/format.h>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace ovrin::mcp {

namespace {

// The requests being handled, each with the stop source that a
// notifications/cancelled naming it requests. Thread-safe.
class InFlight {
public:
  struct Ticket {
    std::uint64_t key;
    std::stop_token token;
  };

  Ticket add(const RequestId &id) {
    std::lock_guard lock(m_mutex);
    const auto key = m_next++;
    auto &entry = m_entries[key];
    entry.id = id;
    return Ticket{key, entry.stop.get_token()};
  }

  void finish(std::uint64_t key) {
    {
      std::lock_guard lock(m_mutex);
      m_entries.erase(key);
    }
    m_cv.notify_all();
  }

  void cancel(const RequestId &id) {
    std::lock_guard lock(m_mutex);
    for (auto &[key, entry] : m_entries) {
      if (entry.id == id) {
        entry.stop.request_stop();
      }
    }
  }

  // True when every request finished before `deadline`.
  bool wait_idle_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_until(lock, deadline, [&] { return m_entries.empty(); });
  }

private:
  struct Entry {
    RequestId id;
    std::stop_source stop;
  };
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::map<std::uint64_t, Entry> m_entries;
  std::uint64_t m_next = 0;
};

constexpr std::string_view k_closed_before_initialize = "connection closed: initialize request";

std::expected<void, SessionError> start_failure(std::string message) {
  return std::unexpected(SessionError{SessionError::Stage::start, std::move(message)});
}

// The message as received, rendered from its line: the decoded message keeps
// only what the server reads.
std::string received_text(std::string_view line) {
  const auto message = parse_json_line(line);
  const auto raw =
      message ? message->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : "";
  return fmt::format("expect initialized request, but received: {}", raw);
}

// Waits for initialize, answering ping meanwhile.
std::expected<void, SessionError> handshake(LineReader &reader, OutputQueue &out,
                                            const RequestHandler &handler) {
  while (true) {
    auto line = reader.read_line();
    if (!line) {
      return start_failure(std::string(k_closed_before_initialize));
    }
    auto decoded = decode_line(*line);
    if (std::holds_alternative<SkippedLine>(decoded)) {
      continue;
    }
    if (std::holds_alternative<UndecodableLine>(decoded)) {
      return start_failure(std::string(k_closed_before_initialize));
    }
    auto *request = std::get_if<ClientRequest>(&decoded);
    if (request == nullptr) {
      return start_failure(received_text(*line));
    }
    const bool ping = std::holds_alternative<request::Ping>(request->kind);
    if (!ping && !std::holds_alternative<request::Initialize>(request->kind)) {
      return start_failure(received_text(*line));
    }
    out.push(response_line(request->id, handler.handle(*request, std::stop_token())), Wait::never);
    if (!ping) {
      return {};
    }
  }
}

Reply guarded_handle(const RequestHandler &handler, ClientRequest &request, std::stop_token stop) {
  try {
    return handler.handle(request, std::move(stop));
  } catch (const std::exception &e) {
    return std::unexpected(internal_error(e.what()));
  }
}

// Reads until the input ends, answering each request on the reader or
// starting it as a task of its own, then drains.
void serve_loop(LineReader &reader, const std::shared_ptr<OutputQueue> &out,
                const std::shared_ptr<const RequestHandler> &handler,
                const SessionOptions &options) {
  auto in_flight = std::make_shared<InFlight>();
  TaskRunner tasks(options.tasks);
  // Reading and decoding a large line leave its blocks free in this thread's
  // arena; tracked before each read, they can be given back.
  const auto next_line = [&reader] {
    heap_release::track_thread_heap();
    return reader.read_line();
  };
  while (auto line = next_line()) {
    auto decoded = decode_line(*line);
    if (auto *request = std::get_if<ClientRequest>(&decoded)) {
      if (handler->execution(*request) == Execution::on_reader) {
        out->push(response_line(request->id, guarded_handle(*handler, *request, {})), Wait::never);
        continue;
      }
      auto ticket = in_flight->add(request->id);
      tasks.submit([out, server = handler, in_flight, ticket, req = std::move(*request)]() mutable {
        auto answer = response_line(req.id, guarded_handle(*server, req, ticket.token));
        // A push blocked on an output nobody reads must not keep the server
        // (and its database) alive.
        server.reset();
        out->push(std::move(answer), Wait::may_block);
        in_flight->finish(ticket.key);
      });
    } else if (const auto *note = std::get_if<ClientNotification>(&decoded)) {
      if (note->cancelled) {
        in_flight->cancel(*note->cancelled);
      }
    } else if (std::holds_alternative<UndecodableLine>(decoded)) {
      break;
    }
  }
  // One deadline for both: the requests read so far finish, and their
  // answers are written. Answers of requests still running are never written,
  // and a writer blocked on an output nobody reads is left behind.
  const auto deadline = std::chrono::steady_clock::now() + options.drain_timeout;
  in_flight->wait_idle_until(deadline);
  (void)out->close(deadline);
}

// The response line of a result given as text: the members that the value's
// line would have, with the text in place of the value.
std::string result_text_line(const RequestId &id, std::string_view result) {
  const auto id_text = id.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  constexpr std::string_view k_head = R"({"jsonrpc":"2.0","id":)";
  constexpr std::string_view k_result = R"(,"result":)";
  std::string line;
  line.reserve(k_head.size() + id_text.size() + k_result.size() + result.size() + 1);
  line.append(k_head).append(id_text).append(k_result).append(result).push_back('}');
  return line;
}

} // namespace

std::string response_line(const RequestId &id, Reply reply) {
  using OJson = nlohmann::ordered_json;
  if (reply) {
    if (const auto *text = std::get_if<ResultText>(&*reply)) {
      return result_text_line(id, text->json);
    }
  }
  OJson message;
  message["jsonrpc"] = "2.0";
  message["id"] = OJson(id);
  std::size_t size = 64;
  if (reply) {
    message["result"] = std::move(std::get<OJson>(*reply));
  } else {
    auto &error = message["error"];
    error["code"] = reply.error().code;
    size += reply.error().message.size();
    error["message"] = std::move(reply.error().message);
  }
  // Written into a string of about the final size: growing a string of many
  // megabytes step by step would hold it twice at each step. This is what
  // `dump` does, with the room made beforehand.
  std::string line;
  line.reserve(size);
  nlohmann::detail::serializer<OJson> writer(nlohmann::detail::output_adapter<char>(line), ' ',
                                             nlohmann::json::error_handler_t::replace);
  writer.dump(message, false, false, 0);
  return line;
}

std::expected<void, SessionError> run_session(LineReader &reader,
                                              std::shared_ptr<LineWriter> writer,
                                              std::shared_ptr<const RequestHandler> handler,
                                              SessionOptions options) {
  auto out = std::make_shared<OutputQueue>(std::move(writer));
  if (auto started = handshake(reader, *out, *handler); !started) {
    (void)out->close(std::chrono::steady_clock::now() + options.drain_timeout);
    return started;
  }
  std::string failure;
  try {
    std::thread service([&] {
      try {
        serve_loop(reader, out, handler, options);
      } catch (const std::exception &e) {
        failure = fmt::format("task panicked: {}", e.what());
        (void)out->close(std::chrono::steady_clock::now() + options.drain_timeout);
      }
    });
    service.join();
  } catch (const std::system_error &e) {
    failure = e.what();
  }
  if (!failure.empty()) {
    return std::unexpected(SessionError{SessionError::Stage::run, std::move(failure)});
  }
  return {};
}

} // namespace ovrin::mcp
