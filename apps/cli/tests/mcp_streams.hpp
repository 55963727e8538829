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

// Collects written lines; a write never waits.
class CollectWriter final : public LineWriter {
public:
  bool writes_at_once(std::size_t /*bytes*/) override { return true; }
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

// Writes the first `free_lines` lines at once, then blocks in write_line, as
// a write on an output nobody reads does, until released.
class BlockingWriter final : public LineWriter {
public:
  explicit BlockingWriter(std::size_t free_lines) : m_free(free_lines) {}
  bool write_line(std::string_view line) override {
    std::unique_lock lock(m_mutex);
    ++m_writing;
    m_cv.wait(lock, [&] { return m_lines.size() < m_free || m_released; });
    --m_writing;
    m_lines.emplace_back(line);
    return true;
  }
  // True while a write waits to be released.
  bool blocked() {
    std::lock_guard lock(m_mutex);
    return m_writing > 0;
  }
  void release() {
    {
      std::lock_guard lock(m_mutex);
      m_released = true;
    }
    m_cv.notify_all();
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::string> m_lines;
  std::size_t m_free;
  int m_writing = 0;
  bool m_released = false;
};

} // namespace ovrin::mcp::testing
