// A server over a fixture database, answering single request lines.
#pragma once

#include "mcp/message.hpp"
#include "mcp/server.hpp"
#include "mcp/session.hpp"
#include "support/fixture_db.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace ovrin::mcp::testing {

inline std::string request(int id, const std::string &method, const nlohmann::json &params) {
  return nlohmann::json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}
      .dump();
}

inline std::string error_reply(int id, int code, const std::string &message) {
  return fmt::format(R"({{"jsonrpc":"2.0","id":{},"error":{{"code":{},"message":{}}}}})", id, code,
                     nlohmann::json(message).dump());
}

class ServerFixture : public ::testing::Test {
protected:
  ServerFixture() : m_db(m_dir.file("app.db")) {}

  // The server, opened on first use so that a test arranges its rows first.
  const OvrinMcpServer &server() {
    if (!m_server) {
      auto db = db_core::Db::connect_local_read_only(m_db.path());
      EXPECT_TRUE(db.has_value());
      m_server = std::make_unique<OvrinMcpServer>(std::make_shared<db_core::Db>(std::move(*db)));
    }
    return *m_server;
  }

  // The response line the server gives to one request line.
  std::string answer(const std::string &line) {
    auto decoded = decode_line(line);
    auto *request = std::get_if<ClientRequest>(&decoded);
    if (request == nullptr) {
      ADD_FAILURE() << "not a request: " << line;
      return {};
    }
    return response_line(request->id, server().handle(*request, std::stop_token()));
  }

  test::TempDir m_dir;
  test::FixtureDb m_db;
  std::unique_ptr<OvrinMcpServer> m_server;
};

} // namespace ovrin::mcp::testing
