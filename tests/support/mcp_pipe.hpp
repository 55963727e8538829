#pragma once

// Driving `ovrin mcp` over raw pipes from end-to-end tests: whole sessions fed
// at once, or a conversation line by line with replies matched by id.

#include "support/process.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrin::test {

// The initialize request a client sends first, with id 0.
[[nodiscard]] std::string mcp_initialize_line();

// One request line: {"jsonrpc":"2.0","id":id,"method":method[,"params":params]}.
[[nodiscard]] std::string mcp_request_line(int id, std::string_view method,
                                           const nlohmann::json &params = nullptr);

// The spawn options of `ovrin mcp --db-path <db>` with a fixed environment.
[[nodiscard]] SpawnOptions mcp_spawn_options(const std::filesystem::path &db,
                                             std::vector<std::string> extra_args = {});

// Runs `ovrin mcp` on `db` with `input` on standard input, closed after it.
[[nodiscard]] ProcessResult run_mcp(const std::filesystem::path &db, std::string_view input);

// The lines of standard output, each parsed as JSON; a line that is not JSON
// fails the test. Replies are keyed by the compact text of their id.
[[nodiscard]] std::map<std::string, nlohmann::json> mcp_replies_by_id(const std::string &out);

// A running server spoken to one line at a time. Not thread-safe.
class McpPipe {
public:
  explicit McpPipe(const std::filesystem::path &db);

  // Sends initialize and waits for its answer.
  nlohmann::json initialize();
  // Writes one line and a line feed.
  void send(std::string_view line);
  // Sends a request and waits for the reply carrying its id (replies to other
  // ids that arrive meanwhile are kept for later). Null after a time-out.
  nlohmann::json call(int id, std::string_view method, const nlohmann::json &params = nullptr);
  // Waits for the reply with `id`.
  nlohmann::json reply(int id);
  // The same, as the exact line the server wrote (without its line feed).
  std::string reply_text(int id);
  // Closes standard input (replies can still be read).
  void close_input();
  // Closes standard input and waits for the end of the process.
  ProcessResult finish();

private:
  Process m_process;
  std::map<std::string, std::string> m_pending;
};

} // namespace ovrin::test
