/*
 * Implements the descriptor-based line reader and writer. The reader keeps one realloc'd buffer.
 * In it, m_start marks the first byte not yet handed out and m_end the end of the bytes read. Each
 * read_line first compacts, then reads more only when no line feed is held. The writer sends each
 * line and its line feed with writev and resumes after partial writes.
 */
#include "mcp/transport.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ovrin::mcp {

namespace {
constexpr std::size_t k_read_chunk = 64 * 1024;
// A buffer up to this size is kept for the next lines whatever they hold.
constexpr std::size_t k_kept_capacity = 1024 * 1024;
} // namespace

FdLineReader::~FdLineReader() { std::free(m_data); }

bool FdLineReader::reserve(std::size_t more) {
  const std::size_t needed = m_end + more;
  if (needed <= m_capacity) {
    return true;
  }
  // Growth at least doubles, so a long line costs few reallocations: with 64 KiB held and 64 KiB
  // more wanted, capacity goes from 64 KiB to 128 KiB.
  const std::size_t capacity = std::max(needed, m_capacity * 2);
  auto *data = static_cast<char *>(std::realloc(m_data, capacity));
  if (data == nullptr) {
    return false;
  }
  m_data = data;
  m_capacity = capacity;
  return true;
}

void FdLineReader::compact() {
  const std::size_t held = m_end - m_start;
  if (m_start > 0 && held > 0) {
    std::memmove(m_data, m_data + m_start, held);
  }
  m_start = 0;
  m_end = held;
  // Example: an 8 MiB buffer holding 100 bytes shrinks to 1 MiB, the kept size; if the shrink
  // fails, the larger buffer simply stays.
  if (m_capacity > k_kept_capacity && m_capacity > 4 * held) {
    const std::size_t capacity = std::max(k_kept_capacity, 2 * held);
    if (auto *data = static_cast<char *>(std::realloc(m_data, capacity))) {
      m_data = data;
      m_capacity = capacity;
    }
  }
}

void FdLineReader::wait_for_input() {
  if (m_on_idle == nullptr || m_idle_ran) {
    return;
  }
  pollfd input{m_fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&input, 1, static_cast<int>(m_idle_after.count()));
  } while (ready < 0 && errno == EINTR);
  // Only a timeout runs the action. m_idle_ran stops it from running again until a read brings
  // data, and a poll error falls through to the blocking read.
  if (ready == 0) {
    m_on_idle();
    m_idle_ran = true;
  }
}

std::optional<std::string_view> FdLineReader::read_line() {
  // The line handed out last is no longer needed.
  compact();
  std::size_t scan = 0;
  while (true) {
    // Bytes before scan have already been searched, so after a read only the new bytes are
    // searched.
    const void *newline = scan < m_end ? std::memchr(m_data + scan, '\n', m_end - scan) : nullptr;
    if (newline != nullptr) {
      const auto at = static_cast<std::size_t>(static_cast<const char *>(newline) - m_data);
      std::size_t end = at;
      if (end > m_start && m_data[end - 1] == '\r') {
        --end;
      }
      m_start = at + 1;
      return std::string_view(m_data, end);
    }
    if (m_eof) {
      if (m_end == 0) {
        return std::nullopt;
      }
      m_start = m_end;
      return std::string_view(m_data, m_end);
    }
    scan = m_end;
    // With no memory left, the reader acts as at end of input and returns what it holds as a last
    // line.
    if (!reserve(k_read_chunk)) {
      m_eof = true;
      continue;
    }
    wait_for_input();
    ssize_t n = 0;
    do {
      n = ::read(m_fd, m_data + m_end, m_capacity - m_end);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      m_eof = true;
    } else {
      m_end += static_cast<std::size_t>(n);
      m_idle_ran = false;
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
    // Example: for a 10-byte line with 7 bytes written, 3 bytes of the first part remain; a later
    // write of 4 finishes those and the line feed.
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
