/*
 * Runs the basic parser over the prepared input one byte at a time. run walks the position up to
 * one past the end, and step dispatches on the current state to a handler. The handlers, spread
 * over three files, share the position, a buffer of pending text and the URL being filled. A
 * handler may rewind the position so the next state rereads a byte, or advance it to skip one.
 * Holds the special-scheme table and the states from the scheme to the start of the authority.
 */
#include "parser.hpp"

#include <array>

namespace ovrin::url::detail {

namespace {

// The port state compares against these defaults and drops a port that matches; "file" has none
// (-1).
constexpr std::array<SpecialScheme, 6> k_special = {{
    {"ftp", 21},
    {"file", -1},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

} // namespace

const SpecialScheme *find_special(std::string_view scheme) noexcept {
  for (const auto &s : k_special) {
    if (s.name == scheme) {
      return &s;
    }
  }
  return nullptr;
}

bool is_windows_drive_letter(std::string_view s, DriveLetter form) noexcept {
  return s.size() == 2 && is_ascii_alpha(s[0]) &&
         (s[1] == ':' || (form == DriveLetter::any && s[1] == '|'));
}

std::optional<Url> Parser::run() {
  // One position past the end stands for the end of input, as the state
  // machine reads it once there.
  for (m_p = 0; m_p <= static_cast<std::ptrdiff_t>(m_in.size()); ++m_p) {
    if (!step(at(m_p))) {
      return std::nullopt;
    }
  }
  return std::move(m_url);
}

// Bytes are returned as 0 to 255 through unsigned char, so none can equal k_eof (-1).
int Parser::at(std::ptrdiff_t i) const noexcept {
  return i >= 0 && i < static_cast<std::ptrdiff_t>(m_in.size())
             ? static_cast<unsigned char>(m_in[static_cast<std::size_t>(i)])
             : k_eof;
}

bool Parser::step(int c) {
  switch (m_state) {
  case State::scheme_start:
    return scheme_start(c);
  case State::scheme:
    return scheme(c);
  case State::special_authority_slashes:
    special_authority_slashes(c);
    return true;
  case State::special_authority_ignore_slashes:
    special_authority_ignore_slashes(c);
    return true;
  case State::path_or_authority:
    path_or_authority(c);
    return true;
  case State::authority:
    return authority(c);
  case State::host:
    return host(c);
  case State::port:
    return port(c);
  case State::file:
    file(c);
    return true;
  case State::file_slash:
    file_slash(c);
    return true;
  case State::file_host:
    return file_host(c);
  case State::path_start:
    path_start(c);
    return true;
  case State::path:
    path(c);
    return true;
  case State::opaque_path:
    opaque_path(c);
    return true;
  case State::query:
    query(c);
    return true;
  case State::fragment:
    fragment(c);
    return true;
  }
  return false;
}

bool Parser::scheme_start(int c) {
  if (!is_ascii_alpha(c)) {
    return false; // no scheme, and there is no base URL
  }
  m_buffer += to_lower(c);
  m_state = State::scheme;
  return true;
}

bool Parser::scheme(int c) {
  if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
    m_buffer += to_lower(c);
    return true;
  }
  if (c != ':') {
    return false;
  }
  m_url.scheme = std::move(m_buffer);
  // The moved-from buffer is cleared explicitly before later states reuse it.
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
}

void Parser::special_authority_slashes(int c) {
  // Only a "//" is consumed here; otherwise the position steps back so the next state rereads c,
  // and that state then skips any run of "/" or "\", as in "http:\\h".
  if (c == '/' && remaining_starts_with('/')) {
    ++m_p;
  } else {
    --m_p;
  }
  m_state = State::special_authority_ignore_slashes;
}

void Parser::special_authority_ignore_slashes(int c) {
  if (c != '/' && c != '\\') {
    m_state = State::authority;
    --m_p;
  }
}

void Parser::path_or_authority(int c) {
  if (c == '/') {
    m_state = State::authority;
  } else {
    m_state = State::path;
    --m_p;
  }
}

} // namespace ovrin::url::detail
