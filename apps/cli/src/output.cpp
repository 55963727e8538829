/*
 * Builds the pretty JSON texts that commands print and writes them to standard output or to an
 * export file. envelope_head writes the fixed opening up to the data member. envelope and
 * json_with then append the data one level deep and close the object without a final line feed,
 * which emit adds when printing. Each builder turns the JSON writer's exceptions into the
 * serialize-output failure, while other exceptions pass to the caller.
 */
#include "output.hpp"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace ovrin::output {

namespace {

// The pretty form of `value` nested one level deep: every line after the
// first moves two spaces right. Line breaks inside strings are escaped, so
// every raw line feed of the text belongs to the layout.
template <typename Json> void append_nested(std::string &out, const Json &value) {
  const std::string text = value.dump(2);
  // The extra eighth reserved is room for the two spaces added after each line feed.
  out.reserve(out.size() + text.size() + text.size() / 8);
  for (char c : text) {
    out.push_back(c);
    if (c == '\n')
      out.append("  ");
  }
}

error::Error serialize_failed(const std::exception &e) {
  return error::Error::operation_failed(error::Context::serialize_output, e.what());
}

std::string envelope_head(std::string_view command) {
  std::string out = "{\n  \"schema_version\": \"1\",\n  \"command\": ";
  // The command goes through the JSON writer so it is quoted and escaped: doctor gives "command":
  // "doctor".
  out += nlohmann::ordered_json(std::string(command)).dump();
  out += ",\n  \"data\": ";
  return out;
}

template <typename Json>
std::expected<std::string, error::Error> envelope(std::string_view command, const Json &data,
                                                  const nlohmann::ordered_json *pagination) {
  try {
    std::string out = envelope_head(command);
    // The data's own lines move two spaces right so they line up under the envelope's members.
    append_nested(out, data);
    if (pagination != nullptr) {
      out += ",\n  \"pagination\": ";
      append_nested(out, *pagination);
    }
    out += "\n}";
    return out;
  } catch (const nlohmann::json::exception &e) {
    return std::unexpected(serialize_failed(e));
  }
}

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    // A short write leaves the rest for the next pass; EINTR retries with nothing lost.
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

} // namespace

std::expected<std::string, error::Error> json(std::string_view command,
                                              const nlohmann::ordered_json &data,
                                              const nlohmann::ordered_json *pagination) {
  return envelope(command, data, pagination);
}

std::expected<std::string, error::Error> json(std::string_view command, const nlohmann::json &data,
                                              const nlohmann::ordered_json *pagination) {
  return envelope(command, data, pagination);
}

std::expected<std::string, error::Error> json_with(std::string_view command,
                                                   const DataWriter &write_data) {
  try {
    std::string out = envelope_head(command);
    // Depth 1 tells the writer to indent its lines one level, as append_nested does for a value.
    write_data(out, 1);
    out += "\n}";
    return out;
  } catch (const nlohmann::json::exception &e) {
    return std::unexpected(serialize_failed(e));
  }
}

std::expected<std::string, error::Error> raw_json_with(const DataWriter &write_data) {
  try {
    std::string out;
    write_data(out, 0);
    return out;
  } catch (const nlohmann::json::exception &e) {
    return std::unexpected(serialize_failed(e));
  }
}

std::expected<std::string, error::Error> raw_json(const nlohmann::ordered_json &value) {
  try {
    // The same two-space pretty form as the envelope, but not nested.
    return value.dump(2);
  } catch (const nlohmann::json::exception &e) {
    return std::unexpected(serialize_failed(e));
  }
}

void emit(std::string_view text) {
  // One gathered write of the text and its line feed, without copying the
  // text (an export can be large). A failing standard output has no error of
  // its own; the run goes on.
  static constexpr char k_newline = '\n';
  iovec parts[2] = {{const_cast<char *>(text.data()), text.size()},
                    {const_cast<char *>(&k_newline), 1}};
  std::size_t first = 0;
  while (first < 2) {
    // Only the parts not yet fully written are passed, starting at first.
    const ssize_t n = ::writev(STDOUT_FILENO, parts + first, static_cast<int>(2 - first));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    auto done = static_cast<std::size_t>(n);
    while (first < 2 && done >= parts[first].iov_len) {
      done -= parts[first].iov_len;
      ++first;
    }
    if (first < 2) {
      parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + done;
      parts[first].iov_len -= done;
    }
  }
}

std::expected<void, error::Error> write_or_emit(std::string_view content,
                                                const std::optional<std::filesystem::path> &path,
                                                Existing existing) {
  if (!path) {
    emit(content);
    return {};
  }
  // O_EXCL makes the existence test and the creation one step: nothing that
  // exists at the path is ever opened, symbolic links included.
  const int flags =
      O_WRONLY | O_CREAT | O_CLOEXEC | (existing == Existing::replace ? O_TRUNC : O_EXCL);
  // The 0666 mode is narrowed by the process umask, as usual for open.
  const int fd = ::open(path->c_str(), flags, 0666);
  if (fd < 0) {
    const int errnum = errno;
    // EEXIST is reported as output-exists only when refusing; every other open failure is a
    // write-export failure.
    if (errnum == EEXIST && existing == Existing::refuse) {
      return std::unexpected(error::Error(error::Error::OutputExists{*path}));
    }
    return std::unexpected(
        error::Error::operation_failed(error::Context::write_export, error::os_error_text(errnum)));
  }
  const bool written = write_all(fd, content);
  // errno is saved before close because close may overwrite it; the write's error is reported when
  // the write failed, and the close's error otherwise.
  const int write_errno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    return std::unexpected(error::Error::operation_failed(
        error::Context::write_export, error::os_error_text(written ? errno : write_errno)));
  }
  return {};
}

} // namespace ovrin::output
