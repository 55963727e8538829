// In-memory line streams for driving an MCP session from a test.
#pragma once

#include "mcp/transport.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovrin::mcp::testing {

// Lines fed by the test; read_line blocks until a line arrives or the input
// is closed.
class QueueReader final : public LineReader {
public:
  void push(std::string line) {
    {
      std::lock_guard lock(m_mutex);
      m_lines.push_back(std::move(line));
    }
    m_cv.notify_all();
  }
  void close() {
    {
      std::lock_guard lock(m_mutex);
      m_closed = true;
    }
    m_cv.notify_all();
  }
  std::optional<std::string_view> read_line() override {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [&] { return m_closed || !m_lines.empty(); });
    if (m_lines.empty()) {
      return std::nullopt;
    }
    m_current = std::move(m_lines.front());
    m_lines.pop_front();
    return m_current;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<std::string> m_lines;
  std::string m_current; // the line read last
  bool m_closed = false;
};

// Collects written lines.
class CollectWriter final : public LineWriter {
public:
  bool write_line(std::string_view line) override {
    {
      std::lock_guard lock(m_mutex);
      m_lines.emplace_back(line);
    }
    m_cv.notify_all();
    return true;
  }
  // Waits until at least `n` lines were written (or two seconds passed).
  std::vector<std::string> wait_for(std::size_t n) {
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, std::chrono::seconds(2), [&] { return m_lines.size() >= n; });
    return m_lines;
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::string> m_lines;
};

} // namespace ovrin::mcp::testing
