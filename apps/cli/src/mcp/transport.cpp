#include "mcp/transport.hpp"

#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ovrin::mcp {

namespace {
constexpr std::size_t k_read_chunk = 64 * 1024;
}

std::optional<std::string> FdLineReader::read_line() {
  std::size_t scan = m_start;
  while (true) {
    const auto newline = m_buffer.find('\n', scan);
    if (newline != std::string::npos) {
      std::size_t end = newline;
      if (end > m_start && m_buffer[end - 1] == '\r') {
        --end;
      }
      std::string line = m_buffer.substr(m_start, end - m_start);
      m_start = newline + 1;
      return line;
    }
    if (m_eof) {
      if (m_start >= m_buffer.size()) {
        return std::nullopt;
      }
      std::string line = m_buffer.substr(m_start);
      m_start = m_buffer.size();
      return line;
    }
    // Keep only the unfinished line before reading more.
    m_buffer.erase(0, m_start);
    m_start = 0;
    scan = m_buffer.size();
    const auto old = m_buffer.size();
    m_buffer.resize(old + k_read_chunk);
    ssize_t n = 0;
    do {
      n = ::read(m_fd, m_buffer.data() + old, k_read_chunk);
    } while (n < 0 && errno == EINTR);
    m_buffer.resize(old + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n <= 0) {
      m_eof = true;
    }
  }
}

bool FdLineWriter::write_line(std::string_view line) {
  // The line and its line feed in one system call, without copying the line.
  char newline = '\n';
  iovec parts[2] = {{const_cast<char *>(line.data()), line.size()}, {&newline, 1}};
  iovec *next = parts;
  int count = 2;
  while (count > 0) {
    const ssize_t n = ::writev(m_fd, next, count);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    auto done = static_cast<std::size_t>(n);
    while (count > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char *>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  return true;
}

bool FdLineWriter::writes_at_once(std::size_t bytes) {
  if (bytes > PIPE_BUF) {
    return false;
  }
  pollfd fd{m_fd, POLLOUT, 0};
  return ::poll(&fd, 1, 0) == 1 && fd.revents == POLLOUT;
}

} // namespace ovrin::mcp
