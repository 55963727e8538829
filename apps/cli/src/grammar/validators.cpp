/*
 * Builds the CLI11 value checks as closures. Each returns the empty string to accept a value, or
 * else the message. decimal_u32 also rewrites an accepted value.
 */
#include "grammar/validators.hpp"

#include "ovrin/text/utf8.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace ovrin::cli::detail {

ValueCheck utf8_text() {
  return [](std::string &value) {
    return text::is_valid_utf8(value) ? std::string() : std::string("invalid UTF-8 in value");
  };
}

ValueCheck non_empty_path() {
  return [](std::string &value) {
    return value.empty() ? std::string("a path must not be empty") : std::string();
  };
}

ValueCheck decimal_u32(std::uint32_t min, std::uint32_t max) {
  return [min, max](std::string &value) {
    std::string_view digits = value;
    if (!digits.empty() && digits.front() == '+')
      digits.remove_prefix(1);
    bool decimal = !digits.empty();
    for (char c : digits)
      decimal = decimal && c >= '0' && c <= '9';
    if (!decimal) {
      return fmt::format("Value {} is not a decimal integer in range {} to {}", value, min, max);
    }
    std::uint64_t number = 0;
    for (char c : digits) {
      number = number * 10 + static_cast<std::uint64_t>(c - '0');
      // Stopping once past max keeps the sum small: with max 200, "99999999999999999999" stops
      // after three digits at 999.
      if (number > max)
        break;
    }
    if (number < min || number > max) {
      return fmt::format("Value {} not in range {} to {}", value, min, max);
    }
    // For example, "+007" becomes "7".
    value = std::to_string(number);
    return std::string();
  };
}

} // namespace ovrin::cli::detail
