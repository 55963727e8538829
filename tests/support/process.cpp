/*
 * Spawns a child with posix_spawn over three pipes and moves data through them with pump. Each
 * pump call is one poll round: it appends what standard output and standard error offer to
 * m_out_buf and m_err_buf and, when asked, writes part of the pending input. write_stdin,
 * read_line and wait all loop on pump until their goal or deadline, so output keeps draining while
 * input is written. A closed descriptor is set to -1, and both outputs being -1 marks the end of
 * output. wait and wait_unread reap the child; otherwise the destructor kills and reaps it.
 */
#include "support/process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace ovrin::test {

namespace {

using Clock = std::chrono::steady_clock;

void close_fd(int &fd) {
  if (fd >= 0)
    ::close(fd);
  fd = -1;
}

// A deadline already passed gives 0, so poll returns at once instead of getting a negative
// timeout, which would mean waiting forever.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// A child killed by signal 9 gives signal 9 and exit_code 137; other statuses leave the defaults
// -1 and 0.
void set_status(int status, ProcessResult &result) {
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.exit_code = 128 + result.signal;
  }
}

} // namespace

Process::Process(const SpawnOptions &options) {
  // A child that exits early must not kill the test through SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child; the copies that dup2 makes on 0, 1
  // and 2 do not carry the flag.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  if (options.cwd)
    posix_spawn_file_actions_addchdir_np(&actions, options.cwd->c_str());

  // argv and envp point into options.argv and env_strings, which must stay alive until posix_spawn
  // returns.
  std::vector<char *> argv;
  for (const std::string &a : options.argv)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (const auto &[key, value] : options.env)
    env_strings.push_back(key + "=" + value);
  std::vector<char *> envp;
  for (std::string &e : env_strings)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc =
      ::posix_spawn(&pid, options.exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The child's ends were closed just above, so reads on m_out and m_err return 0 once every
  // writer has closed them.
  m_in = in[1];
  // Non-blocking, so that a write never waits for a child busy writing output.
  ::fcntl(m_in, F_SETFL, ::fcntl(m_in, F_GETFL) | O_NONBLOCK);
  m_out = out[0];
  m_err = err[0];
  // On failure m_pid stays -1, so running() is false and later pump calls return false at once.
  if (rc != 0) {
    ADD_FAILURE() << "posix_spawn " << options.exe << ": " << std::strerror(rc);
    close_fd(m_in);
    close_fd(m_out);
    close_fd(m_err);
    return;
  }
  m_pid = pid;
}

Process::~Process() {
  close_fd(m_in);
  close_fd(m_out);
  close_fd(m_err);
  // SIGKILL is sent even to a child that already exited; waitpid then just collects it.
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
}

bool Process::pump(std::chrono::milliseconds timeout, std::string_view *pending_input) {
  pollfd fds[3];
  nfds_t count = 0;
  const int timeout_ms = static_cast<int>(timeout.count());
  // order maps each pollfd back to its member, so close_fd can reset the right member to -1.
  int *order[3];
  if (m_out >= 0) {
    fds[count] = {m_out, POLLIN, 0};
    order[count++] = &m_out;
  }
  if (m_err >= 0) {
    fds[count] = {m_err, POLLIN, 0};
    order[count++] = &m_err;
  }
  // Standard input is polled only while bytes remain, since an idle POLLOUT would always be ready
  // and poll would never wait.
  if (pending_input != nullptr && !pending_input->empty() && m_in >= 0) {
    fds[count] = {m_in, POLLOUT, 0};
    order[count++] = &m_in;
  }
  if (count == 0)
    return false;
  const int ready = ::poll(fds, count, timeout_ms);
  // On EINTR, ready is -1, so the loop is skipped and the caller simply calls pump again.
  if (ready < 0 && errno != EINTR) {
    ADD_FAILURE() << "poll: " << std::strerror(errno);
    return false;
  }
  for (nfds_t i = 0; ready > 0 && i < count; ++i) {
    if (fds[i].revents == 0)
      continue;
    int &fd = *order[i];
    if (&fd == &m_in) {
      if ((fds[i].revents & (POLLERR | POLLHUP)) != 0) {
        close_fd(m_in);
        continue;
      }
      // The descriptor is non-blocking, so a write may be partial; if 65536 of 100000 bytes fit,
      // 34464 stay in pending_input.
      const ssize_t n = ::write(fd, pending_input->data(), pending_input->size());
      if (n > 0)
        pending_input->remove_prefix(static_cast<std::size_t>(n));
      if (n < 0 && errno != EAGAIN && errno != EINTR)
        close_fd(m_in);
      continue;
    }
    // Only one read is made per stream each round; the rest waits for the next pump.
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      (&fd == &m_out ? m_out_buf : m_err_buf).append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // Zero bytes means end of file; any error other than EAGAIN or EINTR also ends the stream.
      close_fd(fd);
    }
  }
  // Stays true while either output is open, whatever the state of standard input.
  return m_out >= 0 || m_err >= 0;
}

bool Process::write_stdin(std::string_view bytes) {
  while (!bytes.empty() && m_in >= 0) {
    pump(std::chrono::milliseconds(1000), &bytes);
    // With both outputs ended, standard input is polled alone for one second; a time-out or
    // hang-up closes it and ends the loop.
    if (m_out < 0 && m_err < 0 && !bytes.empty()) {
      // Both outputs ended: the child is gone or not reading.
      pollfd fd{m_in, POLLOUT, 0};
      if (::poll(&fd, 1, 1000) <= 0 || (fd.revents & (POLLERR | POLLHUP)) != 0) {
        close_fd(m_in);
        break;
      }
      const ssize_t n = ::write(m_in, bytes.data(), bytes.size());
      if (n > 0)
        bytes.remove_prefix(static_cast<std::size_t>(n));
      else if (errno != EAGAIN && errno != EINTR)
        close_fd(m_in);
    }
  }
  return bytes.empty();
}

void Process::close_stdin() { close_fd(m_in); }

std::optional<std::string> Process::read_line(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Lines already buffered by earlier pump calls are returned without polling.
    if (const auto pos = m_out_buf.find('\n'); pos != std::string::npos) {
      std::string line = m_out_buf.substr(0, pos);
      m_out_buf.erase(0, pos + 1);
      return line;
    }
    if (m_out < 0 || Clock::now() >= deadline)
      return std::nullopt;
    pump(std::chrono::milliseconds(remaining_ms(deadline)), nullptr);
  }
}

ProcessResult Process::wait(std::chrono::milliseconds timeout) {
  ProcessResult result;
  close_stdin();
  const auto deadline = Clock::now() + timeout;
  // Draining stops at end of file on both outputs or at the deadline; outputs still open
  // afterwards lead to the kill below.
  while ((m_out >= 0 || m_err >= 0) && Clock::now() < deadline) {
    pump(std::chrono::milliseconds(remaining_ms(deadline)), nullptr);
  }
  if (m_pid > 0) {
    if (m_out >= 0 || m_err >= 0) {
      ADD_FAILURE() << "process did not end within " << timeout.count() << " ms; killed";
      ::kill(m_pid, SIGKILL);
    }
    reap(result);
  }
  close_fd(m_out);
  close_fd(m_err);
  result.out = std::move(m_out_buf);
  result.err = std::move(m_err_buf);
  // Moved-from strings are valid but unspecified, so the buffers are cleared explicitly.
  m_out_buf.clear();
  m_err_buf.clear();
  return result;
}

void Process::reap(ProcessResult &result) {
  int status = 0;
  // Retries only on EINTR; any other error leaves status 0, which set_status reads as exit code 0.
  while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
  set_status(status, result);
}

bool Process::write_stdin_only(std::string_view bytes, std::chrono::milliseconds timeout) {
  while (!bytes.empty() && m_in >= 0) {
    pollfd fd{m_in, POLLOUT, 0};
    // Each poll waits up to the whole timeout for room in the pipe; running out of time returns
    // false.
    if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0 ||
        (fd.revents & (POLLERR | POLLHUP)) != 0) {
      return false;
    }
    const ssize_t n = ::write(m_in, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno != EAGAIN && errno != EINTR) {
      return false;
    }
  }
  return bytes.empty();
}

ProcessResult Process::wait_unread(std::chrono::milliseconds timeout) {
  ProcessResult result;
  close_stdin();
  const auto deadline = Clock::now() + timeout;
  // Checks with WNOHANG every 10 ms until the child exits or the deadline passes.
  while (m_pid > 0) {
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      m_pid = -1;
      set_status(status, result);
      break;
    }
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "process did not end within " << timeout.count() << " ms; killed";
      ::kill(m_pid, SIGKILL);
      reap(result);
      break;
    }
    ::usleep(10000);
  }
  // Standard output is closed unread; standard error is drained afterwards, one second per round,
  // until it ends.
  close_fd(m_out);
  while (m_err >= 0) {
    pump(std::chrono::milliseconds(1000), nullptr);
  }
  result.err = std::move(m_err_buf);
  m_err_buf.clear();
  m_out_buf.clear();
  return result;
}

ProcessResult run_process(const SpawnOptions &options, std::string_view input) {
  Process process(options);
  // Empty input writes nothing; wait then closes standard input at once.
  if (!input.empty())
    process.write_stdin(input);
  return process.wait();
}

std::filesystem::path ovrin_bin() {
  const char *bin = std::getenv("OVRIN_BIN");
  // A missing variable is reported as a test failure, and an empty path is returned.
  if (bin == nullptr) {
    ADD_FAILURE() << "OVRIN_BIN is not set";
    return {};
  }
  return bin;
}

std::filesystem::path source_dir() {
  const char *dir = std::getenv("OVRIN_SOURCE_DIR");
  if (dir == nullptr) {
    ADD_FAILURE() << "OVRIN_SOURCE_DIR is not set";
    return {};
  }
  return dir;
}

} // namespace ovrin::test
