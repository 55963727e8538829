// Absolute URLs parsed the way the URL Standard's basic parser does it (no base
// URL, no state override).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrin::url {

// One parsed absolute URL. Non-special schemes keep their host opaque
// (percent-encoded, never lower-cased); the scheme is lower-cased. A URL has
// either an opaque path (`opaque_path` true, the text in `opaque`) or a list of
// path segments, each percent-encoded but never decoded.
struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  bool opaque_path = false;
  std::string opaque;
  std::vector<std::string> path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // The path as the URL Standard's pathname getter gives it: the opaque path,
  // or "/" before every segment.
  [[nodiscard]] std::string pathname() const;
  // The serialised URL (the href).
  [[nodiscard]] std::string href() const;
};

// Parses `input` as an absolute URL: leading and trailing C0 controls and
// spaces are stripped and tabs and line breaks removed first. Absent when the
// text is no absolute URL (no scheme, a bad host or port). Hosts of special
// schemes are checked for forbidden code points and IPv4/IPv6 form and
// lower-cased; international names are kept as given (no IDNA mapping), which
// only matters for special schemes. Pure: safe to call from any thread.
[[nodiscard]] std::optional<Url> parse_url(std::string_view input);

} // namespace ovrin::url
