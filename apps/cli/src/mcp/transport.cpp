#include "mcp/transport.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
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

OutputQueue::OutputQueue(LineWriter &writer) : m_writer(writer) {
  m_thread = std::thread([this] { write_loop(); });
}

OutputQueue::~OutputQueue() { close(); }

void OutputQueue::push(std::string line) {
  {
    std::lock_guard lock(m_mutex);
    if (m_closed) {
      return;
    }
    m_lines.push_back(std::move(line));
  }
  m_cv.notify_one();
}

void OutputQueue::close() {
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
  }
  m_cv.notify_one();
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

void OutputQueue::write_loop() {
  bool failed = false;
  while (true) {
    std::string line;
    {
      std::unique_lock lock(m_mutex);
      m_cv.wait(lock, [&] { return m_closed || !m_lines.empty(); });
      if (m_lines.empty()) {
        return;
      }
      line = std::move(m_lines.front());
      m_lines.pop_front();
    }
    if (!failed) {
      failed = !m_writer.write_line(line);
    }
  }
}

} // namespace ovrin::mcp
