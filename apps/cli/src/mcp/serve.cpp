#include "mcp/serve.hpp"

#include "mcp/server.hpp"
#include "mcp/session.hpp"
#include "mcp/transport.hpp"
#include "ovrin/heap_release/heap_release.hpp"

#include <chrono>
#include <memory>
#include <unistd.h>

namespace ovrin::mcp {

namespace {
// How long the input must stay silent before freed memory is given back.
constexpr std::chrono::seconds k_release_memory_after{10};
} // namespace

std::expected<void, error::Error> serve(std::shared_ptr<db_core::Db> db) {
  auto server = std::make_shared<const OvrinMcpServer>(std::move(db));
  FdLineReader input(STDIN_FILENO, &heap_release::release_free_memory, k_release_memory_after);
  // Shared with the writer thread, which may be left blocked on an output
  // that nobody reads when the drain time ends.
  auto output = std::make_shared<FdLineWriter>(STDOUT_FILENO);
  auto served = run_session(input, std::move(output), std::move(server));
  if (!served) {
    const auto context = served.error().stage == SessionError::Stage::start
                             ? error::Context::start_mcp_server
                             : error::Context::run_mcp_server;
    return std::unexpected(
        error::Error::operation_failed(context, std::move(served.error().message)));
  }
  return {};
}

} // namespace ovrin::mcp
