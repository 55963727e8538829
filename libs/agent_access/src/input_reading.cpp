/*
 * Reads typed fields out of parsed JSON input and words their failures. read_fields takes an
 * object by key or an array by position. read_value checks one value against its FieldKind.
 * describe_found names an offending value, with float_text and debug_quoted shaping its number or
 * string.
 */
#include "input_reading.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "ovrin/text/utf8.hpp"

namespace ovrin::agent_access::detail {

namespace {

// Plain decimal with the shortest digits that read back as the same double,
// never an exponent, and ".0" when there is no fraction: 20.0, 1e20 as
// "100000000000000000000.0", 1.5e-7 as "0.00000015".
std::string float_text(double value) {
  if (!std::isfinite(value)) {
    return std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
  }
  char buffer[64];
  // Scientific form without a precision gives the shortest digits that read back the same: 1.5e-7
  // becomes "1.5e-07".
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view sci(buffer, static_cast<std::size_t>(written.ptr - buffer));
  std::string out;
  std::size_t pos = 0;
  if (sci[pos] == '-') {
    out.push_back('-');
    ++pos;
  }
  const auto e = sci.find('e');
  std::string digits;
  // Gathers the mantissa digits without the point: "1.5e-07" gives "15".
  for (std::size_t i = pos; i < e; ++i) {
    if (sci[i] != '.') {
      digits.push_back(sci[i]);
    }
  }
  int exponent = 0;
  const auto exponent_text = sci.substr(e + 1);
  // A leading '+' is skipped because from_chars does not accept one; "-07" reads as -7.
  const char *first = exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0);
  std::from_chars(first, exponent_text.data() + exponent_text.size(), exponent);
  if (exponent >= 0) {
    // For 1e20, digits is "1" and integer_digits is 21, which gives "1", twenty zeros and ".0".
    const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= integer_digits) {
      out += digits;
      out.append(integer_digits - digits.size(), '0');
      out += ".0";
    } else {
      // For 1.25e1, digits is "125" and integer_digits is 2, which gives "12.5".
      out += digits.substr(0, integer_digits);
      out.push_back('.');
      out += digits.substr(integer_digits);
    }
  } else {
    out += "0.";
    // For 1.5e-7 this appends 7 - 1 = 6 zeros, which gives "0.00000015".
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

// The string in double quotation marks with the quotation mark, the backslash
// and control characters escaped (\t, \r, \n, \0, else \u{hex}).
std::string debug_quoted(std::string_view raw) {
  // Invalid UTF-8 is made valid first, so that decode_at walks whole characters.
  const std::string valid = text::is_valid_utf8(raw) ? std::string(raw) : text::to_utf8_lossy(raw);
  const std::string_view s = valid;
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t start = pos;
    // decode_at moves pos past one character, so start..pos covers its bytes.
    const char32_t c = text::decode_at(s, pos);
    switch (c) {
    case U'"':
      out += "\\\"";
      break;
    case U'\\':
      out += "\\\\";
      break;
    case U'\t':
      out += "\\t";
      break;
    case U'\r':
      out += "\\r";
      break;
    case U'\n':
      out += "\\n";
      break;
    case U'\0':
      out += "\\0";
      break;
    default:
      if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
      } else {
        // Printable characters are copied as their UTF-8 bytes.
        out.append(s.substr(start, pos - start));
      }
    }
  }
  out.push_back('"');
  return out;
}

std::string invalid_type(const nlohmann::json &found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_found(found), expected);
}

std::expected<FieldValue, std::string> read_value(nlohmann::json &value, FieldKind kind) {
  switch (kind) {
  case FieldKind::text:
    if (!value.is_string()) {
      return std::unexpected(invalid_type(value, "a string"));
    }
    // The string is moved out of the input value, which is why the value is taken by non-const
    // reference.
    return FieldValue(std::move(value.get_ref<std::string &>()));
  case FieldKind::optional_text:
    if (value.is_null()) {
      return FieldValue(std::optional<std::string>());
    }
    if (!value.is_string()) {
      return std::unexpected(invalid_type(value, "a string"));
    }
    return FieldValue(std::optional<std::string>(std::move(value.get_ref<std::string &>())));
  case FieldKind::optional_u32:
    // optional_u32 is handled by the code after the switch.
    break;
  }
  constexpr auto k_max = std::numeric_limits<std::uint32_t>::max();
  if (value.is_null()) {
    return FieldValue(std::optional<std::uint32_t>());
  }
  // Non-negative integers are checked as unsigned first. For example, 4294967296 gives "invalid
  // value: integer `4294967296`, expected u32", while -1 reaches the signed branch and is rejected
  // there.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > k_max) {
      return std::unexpected(fmt::format("invalid value: {}, expected u32", describe_found(value)));
    }
    return FieldValue(std::optional<std::uint32_t>(static_cast<std::uint32_t>(n)));
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n < 0 || n > static_cast<std::int64_t>(k_max)) {
      return std::unexpected(fmt::format("invalid value: {}, expected u32", describe_found(value)));
    }
    return FieldValue(std::optional<std::uint32_t>(static_cast<std::uint32_t>(n)));
  }
  // Floats, strings and the rest are rejected by type: 1.0 gives "invalid type: floating point
  // `1.0`, expected u32".
  return std::unexpected(invalid_type(value, "u32"));
}

// This is called only for the optional kinds, since a missing text field is an error before this
// point.
FieldValue absent(FieldKind kind) {
  if (kind == FieldKind::optional_text) {
    return std::optional<std::string>();
  }
  return std::optional<std::uint32_t>();
}

std::string length_text(std::string_view record, std::size_t fields) {
  // For example, "struct R with 1 element" uses the singular for a count of 1.
  return fmt::format("struct {} with {} element{}", record, fields, fields == 1 ? "" : "s");
}

} // namespace

std::string describe_found(const nlohmann::json &value) {
  switch (value.type()) {
  case nlohmann::json::value_t::null:
    return "null";
  case nlohmann::json::value_t::boolean:
    return fmt::format("boolean `{}`", value.get<bool>());
  case nlohmann::json::value_t::number_unsigned:
    return fmt::format("integer `{}`", value.get<std::uint64_t>());
  case nlohmann::json::value_t::number_integer:
    return fmt::format("integer `{}`", value.get<std::int64_t>());
  case nlohmann::json::value_t::number_float:
    return fmt::format("floating point `{}`", float_text(value.get<double>()));
  case nlohmann::json::value_t::string:
    return fmt::format("string {}", debug_quoted(value.get_ref<const std::string &>()));
  case nlohmann::json::value_t::array:
    return "sequence";
  case nlohmann::json::value_t::object:
    return "map";
  case nlohmann::json::value_t::binary:
  case nlohmann::json::value_t::discarded:
    break;
  }
  // Binary and discarded values are both described as "byte array".
  return "byte array";
}

std::expected<std::vector<FieldValue>, std::string>
read_fields(nlohmann::json &value, std::string_view record, std::span<const FieldSpec> fields) {
  // Slots record which fields have been seen, so a second match for a field is reported as a
  // duplicate.
  std::vector<std::optional<FieldValue>> slots(fields.size());
  if (value.is_object()) {
    // Each key is compared with every field name, and keys that match no field are ignored.
    for (auto &&[key, member] : value.items()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (key != fields[i].name) {
          continue;
        }
        if (slots[i]) {
          return std::unexpected(fmt::format("duplicate field `{}`", fields[i].name));
        }
        auto read = read_value(member, fields[i].kind);
        if (!read) {
          return std::unexpected(std::move(read.error()));
        }
        slots[i] = std::move(*read);
      }
    }
    std::vector<FieldValue> out;
    out.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (slots[i]) {
        out.push_back(std::move(*slots[i]));
      } else if (fields[i].kind == FieldKind::text) {
        return std::unexpected(fmt::format("missing field `{}`", fields[i].name));
      } else {
        out.push_back(absent(fields[i].kind));
      }
    }
    return out;
  }
  if (value.is_array()) {
    std::vector<FieldValue> out;
    out.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // A short array reports how far it got: 2 elements for 3 fields gives "invalid length 2,
      // expected struct R with 3 elements".
      if (i >= value.size()) {
        return std::unexpected(
            fmt::format("invalid length {}, expected {}", i, length_text(record, fields.size())));
      }
      auto read = read_value(value[i], fields[i].kind);
      if (!read) {
        return std::unexpected(std::move(read.error()));
      }
      out.push_back(std::move(*read));
    }
    // Extra elements are checked only after every field has been read, so a bad element's error is
    // reported first.
    if (value.size() > fields.size()) {
      return std::unexpected(
          fmt::format("invalid length {}, expected fewer elements in array", value.size()));
    }
    return out;
  }
  // Any value that is neither an object nor an array is rejected as the wrong type for the record.
  return std::unexpected(invalid_type(value, fmt::format("struct {}", record)));
}

} // namespace ovrin::agent_access::detail
