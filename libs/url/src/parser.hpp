// The URL Standard's basic parser as a state machine over one preprocessed
// input, without a base URL or a state override.
#pragma once

#include "ovrin/url/url.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ovrin::url::detail {

// A scheme with special parsing rules and its default port (-1: none).
struct SpecialScheme {
  std::string_view name;
  int default_port;
};

// The special scheme named `scheme` (already lower-cased), or null.
[[nodiscard]] const SpecialScheme *find_special(std::string_view scheme) noexcept;

// The states of the basic parser that an absolute URL without a base reaches.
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

// One parse. Each state handler reads the code point `c` (k_eof past the end),
// may move the position back to read a code point again, and returns false
// when the input is no URL. Not reusable: `run` is called once.
class Parser {
public:
  static constexpr int k_eof = -1;

  explicit Parser(std::string input) : m_in(std::move(input)) {}

  // The URL, or absent when the input is no absolute URL.
  [[nodiscard]] std::optional<Url> run();

private:
  [[nodiscard]] int at(std::ptrdiff_t i) const noexcept;
  [[nodiscard]] bool remaining_starts_with(char c) const noexcept { return at(m_p + 1) == c; }
  [[nodiscard]] bool special() const noexcept { return m_special != nullptr; }
  [[nodiscard]] bool is_slash(int c) const noexcept { return c == '/' || (special() && c == '\\'); }
  void shorten_path();
  // Starts the query or the fragment when `c` begins one.
  void begin_query_or_fragment(int c);

  [[nodiscard]] bool step(int c);
  // Scheme and authority states (parser.cpp).
  [[nodiscard]] bool scheme_start(int c);
  [[nodiscard]] bool scheme(int c);
  void special_authority_slashes(int c);
  void special_authority_ignore_slashes(int c);
  void path_or_authority(int c);
  // Authority, host and port (parser_authority.cpp).
  [[nodiscard]] bool authority(int c);
  [[nodiscard]] bool host(int c);
  [[nodiscard]] bool port(int c);
  // File, path, query and fragment states (parser_path.cpp).
  void file(int c);
  void file_slash(int c);
  [[nodiscard]] bool file_host(int c);
  void path_start(int c);
  void path(int c);
  void opaque_path(int c);
  void query(int c);
  void fragment(int c);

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

[[nodiscard]] inline bool is_ascii_alpha(int c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] inline bool is_ascii_digit(int c) noexcept { return c >= '0' && c <= '9'; }

// Which second characters a Windows drive letter may have: ":" only, or "|" too.
enum class DriveLetter { normalized, any };

// Two characters: an ASCII letter and ":" (or "|" too with DriveLetter::any).
[[nodiscard]] bool is_windows_drive_letter(std::string_view s, DriveLetter form) noexcept;

} // namespace ovrin::url::detail
