// The line transport: one message per line in, one whole line per message
// out (the single writer is OutputQueue).
#pragma once

#include <chrono>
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
  // (also when reading fails). The view stays valid until the next call, so
  // the line can be decoded where it was read, without a copy.
  [[nodiscard]] virtual std::optional<std::string_view> read_line() = 0;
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
// Memory stays near the longest line: the buffer grows in place (realloc,
// which large blocks do by remapping pages rather than copying), and once a
// line far larger than the usual has been handed out, the next call gives the
// excess back.
// When `on_idle` is given it runs once on the reading thread each time the
// input has been silent for `idle_after` while the reader waits for it.
class FdLineReader final : public LineReader {
public:
  using IdleAction = void (*)();
  explicit FdLineReader(int fd, IdleAction on_idle = nullptr,
                        std::chrono::milliseconds idle_after = std::chrono::seconds(10))
      : m_fd(fd), m_on_idle(on_idle), m_idle_after(idle_after) {}
  ~FdLineReader() override;
  FdLineReader(const FdLineReader &) = delete;
  FdLineReader &operator=(const FdLineReader &) = delete;
  [[nodiscard]] std::optional<std::string_view> read_line() override;

  // Bytes held for input (for tests of the shrinking).
  [[nodiscard]] std::size_t capacity() const noexcept { return m_capacity; }

private:
  // Moves the unread bytes to the front and shrinks a buffer far larger than
  // what it holds.
  void compact();
  // Makes room for `more` bytes after the held ones; false when memory runs out.
  bool reserve(std::size_t more);
  // Waits for input, running the idle action once if it stays silent long.
  void wait_for_input();

  int m_fd;
  IdleAction m_on_idle;
  std::chrono::milliseconds m_idle_after;
  bool m_idle_ran = false;
  char *m_data = nullptr;
  std::size_t m_capacity = 0;
  std::size_t m_start = 0; // first byte not yet returned
  std::size_t m_end = 0;   // end of the bytes read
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
