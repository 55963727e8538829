// Feeds arbitrary bytes to the MCP line decoder (checking its JSON value
// against the JSON library's own parse), then dispatches a decoded
// request to the server on a small fixture database and writes its answer
// line, as the service loop does.
#include "mcp/json_line.hpp"
#include "mcp/message.hpp"
#include "mcp/server.hpp"
#include "mcp/session.hpp"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace {

const char *const k_rows = R"(
INSERT INTO sessions VALUES ('m1','w','u','Standup',0,'meeting','done','2024-01-01T09:00:00Z',
  '2024-01-01T10:00:00Z','2024-01-01T09:00:00Z','','UTC','en','','','','s1','[]','{}','','','{}',NULL);
INSERT INTO sessions VALUES ('m2','w','u','Auto',1,'meeting','done','2024-01-02T09:00:00Z',
  '2024-01-02T10:00:00Z','','','UTC','en','','','','s1','[]','{}','','','{}',NULL);
INSERT INTO session_documents VALUES ('d1','w','m1','note','','Notes','markdown','Hello **there**',
  '','{}',0,'u','u','2024-01-01T09:00:00Z','2024-01-01T09:00:00Z',NULL);
INSERT INTO transcripts VALUES ('t1','w','u','m1','mic','local','base','en',0,1000,'','',
  '[{"text":"one"},{"text":"two"}]','[]','{}','2024-01-01T09:00:00Z','2024-01-01T09:00:00Z',NULL);
)";

// The server, on a database made once per fuzzing process in a temporary folder.
const ovrin::mcp::OvrinMcpServer &server() {
  static const auto instance = [] {
    std::string dir_template =
        (std::filesystem::temp_directory_path() / "ovrin-fuzz-XXXXXX").string();
    const char *dir = ::mkdtemp(dir_template.data());
    if (dir == nullptr) {
      std::abort();
    }
    const auto path = std::filesystem::path(dir) / "app.db";
    std::ifstream schema(std::string(OVRIN_SOURCE_DIR) + "/tests/fixtures/schema.sql");
    std::stringstream sql;
    sql << schema.rdbuf() << k_rows;
    sqlite3 *handle = nullptr;
    if (sqlite3_open(path.c_str(), &handle) != SQLITE_OK ||
        sqlite3_exec(handle, sql.str().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::abort();
    }
    sqlite3_close(handle);
    auto db = ovrin::db_core::Db::connect_local_read_only(path);
    if (!db) {
      std::abort();
    }
    return std::make_unique<ovrin::mcp::OvrinMcpServer>(
        std::make_shared<ovrin::db_core::Db>(std::move(*db)));
  }();
  return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char *>(data), size);
  // The line's value, built by moving strings out of the reader, is the value
  // the JSON library's own parse builds.
  if (const auto value = ovrin::mcp::parse_json_line(line)) {
    try {
      if (nlohmann::json::parse(line) != *value) {
        std::abort();
      }
    } catch (const nlohmann::json::exception &) {
      std::abort();
    }
  }
  auto decoded = ovrin::mcp::decode_line(line);
  if (auto *request = std::get_if<ovrin::mcp::ClientRequest>(&decoded)) {
    auto reply = server().handle(*request, std::stop_token());
    (void)ovrin::mcp::response_line(request->id, std::move(reply));
  }
  return 0;
}
