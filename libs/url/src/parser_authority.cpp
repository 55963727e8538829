// The authority, host and port states of the basic parser.
#include "host.hpp"
#include "parser.hpp"
#include "percent_encoding.hpp"

namespace ovrin::url::detail {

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
    // An "@" with no host after it fails; otherwise the position moves back over the collected
    // text and the terminator, so the host state reads them again.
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
  // A ":" inside "[...]" belongs to an IPv6 address, not to a port.
  if (c == ':' && !m_inside_brackets) {
    if (m_buffer.empty()) {
      return false;
    }
    auto parsed = parse_host(m_buffer, kind);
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
    auto parsed = parse_host(m_buffer, kind);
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
  if (is_ascii_digit(c)) {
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
      // Checked at each digit, so a long port fails before it can overflow; a port equal to the
      // scheme's default, such as 80 for http, stays absent.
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

} // namespace ovrin::url::detail
