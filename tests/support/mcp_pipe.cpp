/*
 * Builds JSON-RPC request lines for `ovrin mcp` and drives the server in two ways. run_mcp feeds a
 * whole session through run_process, and mcp_replies_by_id checks and indexes the output
 * afterwards. McpPipe keeps one Process open, writes lines with send, and reads standard output
 * lines until the one whose id matches arrives. Replies to other ids read meanwhile wait in
 * m_pending. Both paths key replies by the compact JSON dump of the id, so the integer id 3 is
 * stored under "3".
 */
#include "support/mcp_pipe.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace ovrin::test {

std::string mcp_initialize_line() {
  return R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":)"
         R"("2024-11-05","capabilities":{},"clientInfo":{"name":"e2e","version":"1"}}})";
}

std::string mcp_request_line(int id, std::string_view method, const nlohmann::json &params) {
  // ordered_json keeps insertion order, so the dump lists jsonrpc, id, method and params in that
  // order.
  nlohmann::ordered_json message;
  message["jsonrpc"] = "2.0";
  message["id"] = id;
  message["method"] = method;
  // The default null params leaves the key out entirely rather than writing "params":null.
  if (!params.is_null()) {
    message["params"] = nlohmann::ordered_json(params);
  }
  return message.dump();
}

SpawnOptions mcp_spawn_options(const std::filesystem::path &db,
                               std::vector<std::string> extra_args) {
  SpawnOptions options;
  options.exe = ovrin_bin();
  options.argv = {"ovrin", "mcp", "--db-path", db.string()};
  options.argv.insert(options.argv.end(), extra_args.begin(), extra_args.end());
  // HOME is the directory holding the database, and PATH is fixed; nothing else from the test's
  // environment reaches the server.
  options.env = {{"HOME", db.parent_path().string()}, {"PATH", "/usr/bin:/bin"}};
  return options;
}

ProcessResult run_mcp(const std::filesystem::path &db, std::string_view input) {
  return run_process(mcp_spawn_options(db), input);
}

std::map<std::string, nlohmann::json> mcp_replies_by_id(const std::string &out) {
  std::map<std::string, nlohmann::json> replies;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto value = nlohmann::json::parse(line, nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
      ADD_FAILURE() << "not a JSON message on standard output: " << line;
      continue;
    }
    // Compact output: a dump of the parsed line gives the line back.
    EXPECT_EQ(nlohmann::ordered_json::parse(line).dump(), line);
    // Messages without an id all share the key "none", so a second one fails the duplicate check
    // below.
    const auto id = value.contains("id") ? value.at("id").dump() : std::string("none");
    EXPECT_FALSE(replies.contains(id)) << "answered twice: " << id;
    replies[id] = value;
  }
  // getline accepts an unterminated last line silently, so the final line feed is checked
  // separately.
  if (!out.empty()) {
    EXPECT_EQ(out.back(), '\n');
  }
  return replies;
}

McpPipe::McpPipe(const std::filesystem::path &db) : m_process(mcp_spawn_options(db)) {}

nlohmann::json McpPipe::initialize() {
  send(mcp_initialize_line());
  return reply(0);
}

void McpPipe::send(std::string_view line) {
  std::string bytes(line);
  bytes += '\n';
  EXPECT_TRUE(m_process.write_stdin(bytes));
}

nlohmann::json McpPipe::call(int id, std::string_view method, const nlohmann::json &params) {
  send(mcp_request_line(id, method, params));
  return reply(id);
}

nlohmann::json McpPipe::reply(int id) {
  const auto text = reply_text(id);
  // An empty text means reply_text timed out and already reported it; the result is then a null
  // json.
  return text.empty() ? nlohmann::json() : nlohmann::json::parse(text);
}

std::string McpPipe::reply_text(int id) {
  const auto key = std::to_string(id);
  // to_string(id) matches the dump of an integer id (7 gives "7"), but not that of a string id,
  // which dumps with quotes.
  while (!m_pending.contains(key)) {
    const auto line = m_process.read_line(std::chrono::seconds(30));
    if (!line) {
      ADD_FAILURE() << "no reply with id " << id;
      return {};
    }
    const auto value = nlohmann::json::parse(*line, nullptr, false);
    if (value.is_discarded() || !value.contains("id")) {
      ADD_FAILURE() << "not a reply: " << *line;
      continue;
    }
    // A later line with the same id overwrites an earlier pending one.
    m_pending[value.at("id").dump()] = *line;
  }
  auto text = m_pending.at(key);
  m_pending.erase(key);
  return text;
}

void McpPipe::close_input() { m_process.close_stdin(); }

ProcessResult McpPipe::finish() { return m_process.wait(); }

} // namespace ovrin::test
