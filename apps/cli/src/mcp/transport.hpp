// The line transport: one message per line in, one whole line per message
// out (the single writer is OutputQueue).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ovrin::mcp {

// A source of input lines. Used by one thread at a time.
class LineReader {
public:
  virtual ~LineReader() = default;
  // The next line without its "\n" and without one "\r" right before it; a
  // last line without "\n" is returned as it is. Absent at the end of input
  // (also when reading fails).
  [[nodiscard]] virtual std::optional<std::string> read_line() = 0;
};

// A sink of output lines. Used by one thread at a time.
class LineWriter {
public:
  virtual ~LineWriter() = default;
  // Writes `line` and "\n" completely; false when the stream has failed.
  [[nodiscard]] virtual bool write_line(std::string_view line) = 0;
  // True when a write of `bytes` bytes is sure to return at once, without
  // waiting for a reader to make room. False whenever that is not known.
  [[nodiscard]] virtual bool writes_at_once(std::size_t /*bytes*/) { return false; }
};

// Lines read from a file descriptor (not owned), with no limit on length.
class FdLineReader final : public LineReader {
public:
  explicit FdLineReader(int fd) : m_fd(fd) {}
  [[nodiscard]] std::optional<std::string> read_line() override;

private:
  int m_fd;
  std::string m_buffer;
  std::size_t m_start = 0;
  bool m_eof = false;
};

// Lines written to a file descriptor (not owned) with one write loop each.
class FdLineWriter final : public LineWriter {
public:
  explicit FdLineWriter(int fd) : m_fd(fd) {}
  [[nodiscard]] bool write_line(std::string_view line) override;
  // True for at most PIPE_BUF bytes when the descriptor polls writable: a
  // pipe then has a free buffer page, which holds such a write whole.
  [[nodiscard]] bool writes_at_once(std::size_t bytes) override;

private:
  int m_fd;
};

} // namespace ovrin::mcp
