/*
 * Turns a URL's host text into its serialised form. Bracketed text goes to the IPv6 parser. Opaque
 * hosts are checked byte by byte and percent-encoded. Domains are percent-decoded, checked and
 * lower-cased, and they go to the IPv4 parser when their last label is a number.
 */
#include "host.hpp"

#include "ip_address.hpp"
#include "percent_encoding.hpp"

namespace ovrin::url::detail {

namespace {

bool is_forbidden_host(unsigned char c) {
  switch (c) {
  case 0x00:
  case '\t':
  case '\n':
  case '\r':
  case ' ':
  case '#':
  case '/':
  case ':':
  case '<':
  case '>':
  case '?':
  case '@':
  case '[':
  case '\\':
  case ']':
  case '^':
  case '|':
    return true;
  default:
    return false;
  }
}

// Domains also reject C0 controls, DEL and "%". Because the check runs after decoding, "%2F" is
// refused as "/", and a "%" left by decoding (one not followed by two hex digits) is refused too.
bool is_forbidden_domain(unsigned char c) {
  return is_forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

} // namespace

std::optional<std::string> parse_host(std::string_view input, HostKind kind) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) {
      return std::nullopt;
    }
    return parse_ipv6_host(input.substr(1, input.size() - 2));
  }
  if (kind == HostKind::opaque) {
    std::string out;
    for (const char ch : input) {
      const auto c = static_cast<unsigned char>(ch);
      if (is_forbidden_host(c)) {
        return std::nullopt;
      }
      append_encoded(out, c, EncodeSet::c0_control);
    }
    return out;
  }
  // Domains: ASCII letters are lower-cased; other characters are kept as they
  // are, without the international-name mapping.
  std::string domain = percent_decode(input);
  for (char &ch : domain) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_forbidden_domain(c)) {
      return std::nullopt;
    }
    if (c >= 'A' && c <= 'Z') {
      ch = static_cast<char>(c - 'A' + 'a');
    }
  }
  if (domain.empty()) {
    return std::nullopt;
  }
  if (ends_in_number(domain)) {
    return parse_ipv4(domain);
  }
  return domain;
}

} // namespace ovrin::url::detail
