#include "mcp/transport.hpp"

#include <cerrno>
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
  std::string out;
  out.reserve(line.size() + 1);
  out.append(line);
  out += '\n';
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(m_fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace ovrin::mcp
