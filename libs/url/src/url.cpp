/*
 * Parses text into a Url and writes a Url back as text. parse_url first trims the input and then
 * hands it to detail::Parser, whose run yields an empty optional when the text is no URL. href
 * rebuilds the full text from the fields: scheme, then an authority only when a host is present,
 * then pathname, query and fragment. pathname either returns the opaque path or joins the
 * segments.
 */
#include "ovrin/url/url.hpp"

#include "parser.hpp"

#include <cstddef>

namespace ovrin::url {

namespace {

// Leading and trailing C0 controls and spaces go; tabs and line breaks inside
// go as well.
std::string preprocess(std::string_view input) {
  std::size_t begin = 0;
  std::size_t end = input.size();
  // The cast to unsigned char keeps bytes 0x80 and above above 0x20, so non-ASCII bytes are never
  // trimmed.
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) {
    ++begin;
  }
  // The end > begin guard turns an input made only of control bytes into the empty string.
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

} // namespace

std::string Url::pathname() const {
  if (opaque_path) {
    return opaque;
  }
  std::string out;
  for (const auto &segment : path) {
    // Each segment gets its own leading slash: {"a", ""} gives "/a/", and an empty segment list
    // gives the empty string.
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
      // A password with no username still prints, as ":pw@".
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

std::optional<Url> parse_url(std::string_view input) {
  return detail::Parser(preprocess(input)).run();
}

} // namespace ovrin::url
