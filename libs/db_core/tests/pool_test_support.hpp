#pragma once

// Helpers for the pool tests: opening a pool, a gate that holds running
// statements on their workers, and a Future over Pool::submit.

#include "connect.hpp"
#include "ovrin/db_core/db.hpp"
#include "ovrin/db_core/pool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ovrin::db_core::testing {

// Row sinks that pass through the gate block until a token is released for
// them, which keeps their connection busy for as long as a test needs.
class Gate {
public:
  void pass() {
    std::unique_lock lock(m_mutex);
    ++m_arrived;
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return m_tokens > 0; });
    --m_tokens;
  }
  // Waits (at most ten seconds) until `n` sinks have arrived.
  [[nodiscard]] bool wait_arrived(int n) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_arrived >= n; });
  }
  void release(int n) {
    {
      std::lock_guard lock(m_mutex);
      m_tokens += n;
    }
    m_cv.notify_all();
  }

  [[nodiscard]] Pool::RowSink sink() {
    return [this](Row &&) -> std::optional<Error> {
      pass();
      return std::nullopt;
    };
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_arrived = 0;
  int m_tokens = 0;
};

// Runs `sql` through the pool and resolves to its end.
[[nodiscard]] inline Future<std::optional<Error>> run(const Pool &pool, std::string sql,
                                                      Pool::RowSink sink = {}) {
  Promise<std::optional<Error>> promise;
  auto future = promise.get_future();
  pool.submit(Statement{std::move(sql), {}}, 0, std::move(sink),
              [promise](std::optional<Error> error) { promise.set_value(std::move(error)); });
  return future;
}

// Opens the pool on `path`; a failure fails the test and ends it.
[[nodiscard]] inline Db open_db(const std::filesystem::path &path,
                                const detail::PoolOptions &options = {}) {
  auto db = detail::connect_read_only(path, options);
  if (!db) {
    ADD_FAILURE() << db.error().message();
    std::abort();
  }
  return std::move(*db);
}

// Waits (at most ten seconds) until `done` is true.
template <typename F> [[nodiscard]] bool eventually(F done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

} // namespace ovrin::db_core::testing
