#include "database_file.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>

namespace ovrin::db_core::detail {

namespace {

// The size of the header at the start of every SQLite database file.
constexpr std::uintmax_t k_header_size = 100;

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The path of a "file:" URI as SQLite reads it: after an empty or "localhost"
// authority, up to the query or fragment, with "%HH" escapes decoded and the
// rest of the path ignored from an escaped NUL on.
std::optional<std::string> uri_path(std::string_view uri) {
  std::string_view rest = uri.substr(5);
  if (rest.starts_with("//")) {
    const std::size_t slash = std::min(rest.find('/', 2), rest.size());
    const std::string_view authority = rest.substr(2, slash - 2);
    if (!authority.empty() && authority != "localhost") {
      return std::nullopt;
    }
    rest = rest.substr(slash);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 &&
        hex_value(rest[i + 2]) >= 0) {
      const int octet = hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]);
      if (octet == 0) {
        break;
      }
      path.push_back(static_cast<char>(octet));
      i += 2;
    } else {
      path.push_back(rest[i]);
    }
  }
  return path;
}

} // namespace

std::optional<std::filesystem::path> database_file(std::string_view name) {
  std::filesystem::path path;
  if (name.starts_with("file:")) {
    auto decoded = uri_path(name);
    if (!decoded) {
      return std::nullopt;
    }
    path = std::move(*decoded);
  } else {
    path = std::string(name);
  }
  std::error_code ec;
  auto resolved = std::filesystem::canonical(path, ec);
  if (ec) {
    return std::nullopt;
  }
  return resolved;
}

std::filesystem::path wal_file(const std::filesystem::path &file) {
  return std::filesystem::path(file.native() + "-wal");
}

bool truncated_beside_wal(const std::filesystem::path &file) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size >= k_header_size) {
    return false;
  }
  return std::filesystem::exists(wal_file(file), ec) && !ec;
}

} // namespace ovrin::db_core::detail
