// The ovrin:// addresses that resources/read accepts.
#pragma once

#include "mcp/rpc_error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ovrin::mcp {

// A parsed resource address. Ids are path segments exactly as the URL parser
// gives them: percent-escapes are not decoded.
struct ResourceUri {
  struct Meeting {
    std::string meeting_id;
    friend bool operator==(const Meeting &, const Meeting &) = default;
  };
  struct Transcript {
    std::string meeting_id;
    std::uint32_t offset = 0;
    std::uint32_t limit = 200; // always within 1..500
    friend bool operator==(const Transcript &, const Transcript &) = default;
  };
  struct Series {
    std::string series_id;
    friend bool operator==(const Series &, const Series &) = default;
  };
  std::variant<Meeting, Transcript, Series> value;
};

// An unsigned 32-bit decimal number: ASCII digits, optionally after one "+",
// at most 4294967295. Absent for anything else (signs, spaces, empty text).
[[nodiscard]] std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);

// Parses a resource URI: ovrin://meetings/<id>, ovrin://meetings/<id>/transcript
// with optional offset and limit query pairs, or ovrin://series/<id>. Empty
// path segments are ignored; the host is compared exactly. Fails with -32602
// and the message of the first check that fails.
[[nodiscard]] std::expected<ResourceUri, RpcError> parse_resource_uri(std::string_view uri);

} // namespace ovrin::mcp
