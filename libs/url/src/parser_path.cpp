// The file, path, query and fragment states of the basic parser.
#include "host.hpp"
#include "parser.hpp"
#include "percent_encoding.hpp"

namespace ovrin::url::detail {

namespace {

// Segments are compared in percent-encoded form, so "%2e" in either case counts as a dot.
bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

bool is_double_dot(std::string_view s) {
  return s == ".." || s == ".%2e" || s == ".%2E" || s == "%2e." || s == "%2E." || s == "%2e%2e" ||
         s == "%2E%2E" || s == "%2e%2E" || s == "%2E%2e";
}

} // namespace

// A file path holding only a normalised drive letter such as "C:" keeps it, so ".." cannot climb
// above the drive.
void Parser::shorten_path() {
  if (m_url.scheme == "file" && m_url.path.size() == 1 &&
      is_windows_drive_letter(m_url.path[0], DriveLetter::normalized)) {
    return;
  }
  if (!m_url.path.empty()) {
    m_url.path.pop_back();
  }
}

void Parser::begin_query_or_fragment(int c) {
  if (c == '?') {
    m_url.query = "";
    m_state = State::query;
  } else if (c == '#') {
    m_url.fragment = "";
    m_state = State::fragment;
  }
}

void Parser::file(int c) {
  if (is_slash(c)) {
    m_state = State::file_slash;
  } else {
    m_state = State::path;
    --m_p;
  }
}

void Parser::file_slash(int c) {
  if (is_slash(c)) {
    m_state = State::file_host;
  } else {
    m_state = State::path;
    --m_p;
  }
}

bool Parser::file_host(int c) {
  if (c != k_eof && c != '/' && c != '\\' && c != '?' && c != '#') {
    m_buffer += static_cast<char>(c);
    return true;
  }
  // The terminator is reread by the next state. A drive letter such as "C|" stays in the buffer,
  // so the path state makes it the first segment "C:".
  --m_p;
  if (is_windows_drive_letter(m_buffer, DriveLetter::any)) {
    m_state = State::path;
    return true;
  }
  if (m_buffer.empty()) {
    m_url.host = "";
  } else {
    auto parsed = parse_host(m_buffer, HostKind::domain);
    if (!parsed) {
      return false;
    }
    // "localhost" as a file host is written as the empty host.
    m_url.host = *parsed == "localhost" ? std::string() : std::move(*parsed);
  }
  m_buffer.clear();
  m_state = State::path_start;
  return true;
}

void Parser::path_start(int c) {
  // Special paths always begin here with their separator ("/" or "\") consumed. Non-special ones
  // may go straight to the query or fragment, and at the end of input their path stays empty.
  if (special()) {
    m_state = State::path;
    if (c != '/' && c != '\\') {
      --m_p;
    }
  } else if (c == '?' || c == '#') {
    begin_query_or_fragment(c);
  } else if (c != k_eof) {
    m_state = State::path;
    if (c != '/') {
      --m_p;
    }
  }
}

void Parser::path(int c) {
  if (c != k_eof && !is_slash(c) && c != '?' && c != '#') {
    append_encoded(m_buffer, static_cast<unsigned char>(c), EncodeSet::path);
    return;
  }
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
        is_windows_drive_letter(m_buffer, DriveLetter::any)) {
      m_buffer[1] = ':';
    }
    m_url.path.push_back(std::move(m_buffer));
  }
  m_buffer.clear();
  begin_query_or_fragment(c);
}

void Parser::opaque_path(int c) {
  if (c == '?' || c == '#') {
    begin_query_or_fragment(c);
  } else if (c != k_eof) {
    append_encoded(m_url.opaque, static_cast<unsigned char>(c), EncodeSet::c0_control);
  }
}

void Parser::query(int c) {
  // The query is buffered and encoded only once "#" or the end arrives, using the special-query
  // set for special schemes, where "'" is encoded too.
  if (c != '#' && c != k_eof) {
    m_buffer += static_cast<char>(c);
    return;
  }
  const EncodeSet set = special() ? EncodeSet::special_query : EncodeSet::query;
  for (const char ch : m_buffer) {
    append_encoded(*m_url.query, static_cast<unsigned char>(ch), set);
  }
  m_buffer.clear();
  begin_query_or_fragment(c);
}

void Parser::fragment(int c) {
  if (c != k_eof) {
    append_encoded(*m_url.fragment, static_cast<unsigned char>(c), EncodeSet::fragment);
  }
}

} // namespace ovrin::url::detail
