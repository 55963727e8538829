#include "ovrin/url/url.hpp"

#include "host.hpp"
#include "ovrin/text/utf8.hpp"

#include <array>
#include <cstddef>

namespace ovrin::url {

namespace {

using detail::append_encoded;
using detail::EncodeSet;
using detail::HostKind;

constexpr int k_eof = -1;

struct SpecialScheme {
  std::string_view name;
  int default_port;
};
constexpr std::array<SpecialScheme, 6> k_special = {{
    {"ftp", 21},
    {"file", -1},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme *find_special(std::string_view scheme) {
  for (const auto &s : k_special) {
    if (s.name == scheme) {
      return &s;
    }
  }
  return nullptr;
}

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

bool is_double_dot(std::string_view s) {
  return s == ".." || s == ".%2e" || s == ".%2E" || s == "%2e." || s == "%2E." || s == "%2e%2e" ||
         s == "%2E%2E" || s == "%2e%2E" || s == "%2E%2e";
}

bool is_windows_drive_letter(std::string_view s, bool normalized_only) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || (!normalized_only && s[1] == '|'));
}

// Leading and trailing C0 controls and spaces go; tabs and line breaks inside
// go as well.
std::string preprocess(std::string_view input) {
  std::size_t begin = 0;
  std::size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) {
    ++begin;
  }
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) {
    --end;
  }
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r') {
      out += input[i];
    }
  }
  return out;
}

enum class State {
  scheme_start,
  scheme,
  special_authority_slashes,
  special_authority_ignore_slashes,
  path_or_authority,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

class Parser {
public:
  explicit Parser(std::string input) : m_in(std::move(input)) {}

  std::optional<Url> run() {
    // One position past the end stands for the end of input, as the state
    // machine reads it once there.
    for (m_p = 0; m_p <= static_cast<std::ptrdiff_t>(m_in.size()); ++m_p) {
      if (!step(at(m_p))) {
        return std::nullopt;
      }
    }
    return std::move(m_url);
  }

private:
  int at(std::ptrdiff_t i) const {
    return i >= 0 && i < static_cast<std::ptrdiff_t>(m_in.size())
               ? static_cast<unsigned char>(m_in[static_cast<std::size_t>(i)])
               : k_eof;
  }
  bool remaining_starts_with(char c) const { return at(m_p + 1) == c; }
  bool special() const { return m_special != nullptr; }
  bool is_slash(int c) const { return c == '/' || (special() && c == '\\'); }

  void shorten_path() {
    if (m_url.scheme == "file" && m_url.path.size() == 1 &&
        is_windows_drive_letter(m_url.path[0], true)) {
      return;
    }
    if (!m_url.path.empty()) {
      m_url.path.pop_back();
    }
  }

  bool step(int c);
  bool authority(int c);
  bool host(int c);
  bool port(int c);
  bool path(int c);
  void query(int c);

  std::string m_in;
  std::ptrdiff_t m_p = 0;
  State m_state = State::scheme_start;
  std::string m_buffer;
  const SpecialScheme *m_special = nullptr;
  bool m_at_sign_seen = false;
  bool m_inside_brackets = false;
  bool m_password_token_seen = false;
  Url m_url;
};

bool Parser::step(int c) {
  switch (m_state) {
  case State::scheme_start:
    if (!is_alpha(c)) {
      return false; // no scheme, and there is no base URL
    }
    m_buffer += to_lower(c);
    m_state = State::scheme;
    return true;
  case State::scheme:
    if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
      m_buffer += to_lower(c);
      return true;
    }
    if (c != ':') {
      return false;
    }
    m_url.scheme = std::move(m_buffer);
    m_buffer.clear();
    m_special = find_special(m_url.scheme);
    if (m_url.scheme == "file") {
      m_url.host = "";
      m_state = State::file;
    } else if (special()) {
      m_state = State::special_authority_slashes;
    } else if (remaining_starts_with('/')) {
      m_state = State::path_or_authority;
      ++m_p;
    } else {
      m_url.opaque_path = true;
      m_state = State::opaque_path;
    }
    return true;
  case State::special_authority_slashes:
    if (c == '/' && remaining_starts_with('/')) {
      ++m_p;
    } else {
      --m_p;
    }
    m_state = State::special_authority_ignore_slashes;
    return true;
  case State::special_authority_ignore_slashes:
    if (c != '/' && c != '\\') {
      m_state = State::authority;
      --m_p;
    }
    return true;
  case State::path_or_authority:
    if (c == '/') {
      m_state = State::authority;
    } else {
      m_state = State::path;
      --m_p;
    }
    return true;
  case State::authority:
    return authority(c);
  case State::host:
    return host(c);
  case State::port:
    return port(c);
  case State::file:
    if (is_slash(c)) {
      m_state = State::file_slash;
    } else {
      m_state = State::path;
      --m_p;
    }
    return true;
  case State::file_slash:
    if (is_slash(c)) {
      m_state = State::file_host;
    } else {
      m_state = State::path;
      --m_p;
    }
    return true;
  case State::file_host:
    if (c == k_eof || c == '/' || c == '\\' || c == '?' || c == '#') {
      --m_p;
      if (is_windows_drive_letter(m_buffer, false)) {
        m_state = State::path;
        return true;
      }
      if (m_buffer.empty()) {
        m_url.host = "";
      } else {
        auto parsed = detail::parse_host(m_buffer, HostKind::domain);
        if (!parsed) {
          return false;
        }
        m_url.host = *parsed == "localhost" ? std::string() : std::move(*parsed);
      }
      m_buffer.clear();
      m_state = State::path_start;
    } else {
      m_buffer += static_cast<char>(c);
    }
    return true;
  case State::path_start:
    if (special()) {
      m_state = State::path;
      if (c != '/' && c != '\\') {
        --m_p;
      }
    } else if (c == '?') {
      m_url.query = "";
      m_state = State::query;
    } else if (c == '#') {
      m_url.fragment = "";
      m_state = State::fragment;
    } else if (c != k_eof) {
      m_state = State::path;
      if (c != '/') {
        --m_p;
      }
    }
    return true;
  case State::path:
    return path(c);
  case State::opaque_path:
    if (c == '?') {
      m_url.query = "";
      m_state = State::query;
    } else if (c == '#') {
      m_url.fragment = "";
      m_state = State::fragment;
    } else if (c != k_eof) {
      append_encoded(m_url.opaque, static_cast<unsigned char>(c), EncodeSet::c0_control);
    }
    return true;
  case State::query:
    query(c);
    return true;
  case State::fragment:
    if (c != k_eof) {
      append_encoded(*m_url.fragment, static_cast<unsigned char>(c), EncodeSet::fragment);
    }
    return true;
  }
  return false;
}

bool Parser::authority(int c) {
  if (c == '@') {
    if (m_at_sign_seen) {
      m_buffer.insert(0, "%40");
    }
    m_at_sign_seen = true;
    for (const char ch : m_buffer) {
      if (ch == ':' && !m_password_token_seen) {
        m_password_token_seen = true;
        continue;
      }
      append_encoded(m_password_token_seen ? m_url.password : m_url.username,
                     static_cast<unsigned char>(ch), EncodeSet::userinfo);
    }
    m_buffer.clear();
  } else if (c == k_eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
    if (m_at_sign_seen && m_buffer.empty()) {
      return false;
    }
    m_p -= static_cast<std::ptrdiff_t>(m_buffer.size()) + 1;
    m_buffer.clear();
    m_state = State::host;
  } else {
    m_buffer += static_cast<char>(c);
  }
  return true;
}

bool Parser::host(int c) {
  const HostKind kind = special() ? HostKind::domain : HostKind::opaque;
  if (c == ':' && !m_inside_brackets) {
    if (m_buffer.empty()) {
      return false;
    }
    auto parsed = detail::parse_host(m_buffer, kind);
    if (!parsed) {
      return false;
    }
    m_url.host = std::move(*parsed);
    m_buffer.clear();
    m_state = State::port;
  } else if (c == k_eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
    --m_p;
    if (special() && m_buffer.empty()) {
      return false;
    }
    auto parsed = detail::parse_host(m_buffer, kind);
    if (!parsed) {
      return false;
    }
    m_url.host = std::move(*parsed);
    m_buffer.clear();
    m_state = State::path_start;
  } else {
    if (c == '[') {
      m_inside_brackets = true;
    } else if (c == ']') {
      m_inside_brackets = false;
    }
    m_buffer += static_cast<char>(c);
  }
  return true;
}

bool Parser::port(int c) {
  if (is_digit(c)) {
    m_buffer += static_cast<char>(c);
    return true;
  }
  if (c != k_eof && c != '/' && c != '?' && c != '#' && !(special() && c == '\\')) {
    return false;
  }
  if (!m_buffer.empty()) {
    unsigned long value = 0;
    for (const char d : m_buffer) {
      value = value * 10 + static_cast<unsigned long>(d - '0');
      if (value > 65535) {
        return false;
      }
    }
    if (!special() || static_cast<int>(value) != m_special->default_port) {
      m_url.port = static_cast<std::uint16_t>(value);
    }
    m_buffer.clear();
  }
  m_state = State::path_start;
  --m_p;
  return true;
}

bool Parser::path(int c) {
  if (c == k_eof || is_slash(c) || c == '?' || c == '#') {
    const bool slash = is_slash(c);
    if (is_double_dot(m_buffer)) {
      shorten_path();
      if (!slash) {
        m_url.path.emplace_back();
      }
    } else if (is_single_dot(m_buffer)) {
      if (!slash) {
        m_url.path.emplace_back();
      }
    } else {
      if (m_url.scheme == "file" && m_url.path.empty() &&
          is_windows_drive_letter(m_buffer, false)) {
        m_buffer[1] = ':';
      }
      m_url.path.push_back(std::move(m_buffer));
    }
    m_buffer.clear();
    if (c == '?') {
      m_url.query = "";
      m_state = State::query;
    } else if (c == '#') {
      m_url.fragment = "";
      m_state = State::fragment;
    }
  } else {
    append_encoded(m_buffer, static_cast<unsigned char>(c), EncodeSet::path);
  }
  return true;
}

void Parser::query(int c) {
  if (c == '#' || c == k_eof) {
    const EncodeSet set = special() ? EncodeSet::special_query : EncodeSet::query;
    for (const char ch : m_buffer) {
      append_encoded(*m_url.query, static_cast<unsigned char>(ch), set);
    }
    m_buffer.clear();
    if (c == '#') {
      m_url.fragment = "";
      m_state = State::fragment;
    }
  } else {
    m_buffer += static_cast<char>(c);
  }
}

} // namespace

std::string Url::pathname() const {
  if (opaque_path) {
    return opaque;
  }
  std::string out;
  for (const auto &segment : path) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) {
        out += ':';
        out += password;
      }
      out += '@';
    }
    out += *host;
    if (port) {
      out += ':';
      out += std::to_string(*port);
    }
  } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
    out += "/.";
  }
  out += pathname();
  if (query) {
    out += '?';
    out += *query;
  }
  if (fragment) {
    out += '#';
    out += *fragment;
  }
  return out;
}

std::optional<Url> parse_url(std::string_view input) { return Parser(preprocess(input)).run(); }

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const auto decode = [](std::string_view s) {
    std::string plus_as_space(s);
    for (char &ch : plus_as_space) {
      if (ch == '+') {
        ch = ' ';
      }
    }
    return text::to_utf8_lossy(detail::percent_decode(plus_as_space));
  };
  std::size_t start = 0;
  while (start <= input.size()) {
    auto end = input.find('&', start);
    if (end == std::string_view::npos) {
      end = input.size();
    }
    const auto piece = input.substr(start, end - start);
    if (!piece.empty()) {
      const auto eq = piece.find('=');
      if (eq == std::string_view::npos) {
        pairs.emplace_back(decode(piece), std::string());
      } else {
        pairs.emplace_back(decode(piece.substr(0, eq)), decode(piece.substr(eq + 1)));
      }
    }
    start = end + 1;
  }
  return pairs;
}

} // namespace ovrin::url
