#include "mcp/resource_uri.hpp"

#include "ovrin/url/form_urlencoded.hpp"
#include "ovrin/url/url.hpp"

#include <algorithm>
#include <vector>

namespace ovrin::mcp {

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
  // Only one leading plus is removed; in "++5", the second plus fails inside the loop.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  // The value is accumulated in 64 bits and checked after each digit, so it cannot wrap.
  // "4294967296" fails at its last digit, and "0007" gives 7.
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) {
      return std::nullopt;
    }
  }
  return static_cast<std::uint32_t>(value);
}

std::expected<ResourceUri, RpcError> parse_resource_uri(std::string_view uri) {
  const auto url = url::parse_url(uri);
  if (!url) {
    return std::unexpected(invalid_resource_uri());
  }
  if (url->scheme != "ovrin") {
    return std::unexpected(resource_uri_not_ovrin());
  }
  if (!url->host) {
    return std::unexpected(resource_uri_missing_type());
  }
  std::vector<std::string_view> segments;
  // An opaque path gives no segments, so such an address ends as unsupported.
  if (!url->opaque_path) {
    for (const auto &segment : url->path) {
      if (!segment.empty()) {
        segments.push_back(segment);
      }
    }
  }
  const std::string &host = *url->host;
  if (host == "series" && segments.size() == 1) {
    return ResourceUri{ResourceUri::Series{std::string(segments[0])}};
  }
  if (host == "meetings" && segments.size() == 1) {
    return ResourceUri{ResourceUri::Meeting{std::string(segments[0])}};
  }
  if (host == "meetings" && segments.size() == 2 && segments[1] == "transcript") {
    ResourceUri::Transcript transcript{std::string(segments[0]), 0, 200};
    // An absent query parses as empty text. Unknown keys are ignored, and a repeated key keeps its
    // last value.
    for (const auto &[key, value] : url::parse_form_urlencoded(url->query.value_or(""))) {
      if (key == "limit") {
        const auto limit = parse_decimal_u32(value);
        if (!limit) {
          return std::unexpected(bad_transcript_limit());
        }
        transcript.limit = *limit;
      } else if (key == "offset") {
        const auto offset = parse_decimal_u32(value);
        if (!offset) {
          return std::unexpected(bad_transcript_offset());
        }
        transcript.offset = *offset;
      }
    }
    // Clamping comes after every pair is read: limit=0 becomes 1 and limit=9999 becomes 500. The
    // offset is never clamped.
    transcript.limit = std::clamp<std::uint32_t>(transcript.limit, 1, 500);
    return ResourceUri{std::move(transcript)};
  }
  return std::unexpected(unsupported_resource_uri());
}

} // namespace ovrin::mcp
