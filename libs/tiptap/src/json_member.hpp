#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

// Typed lookups of tiptap node members. A member counts only when it has the
// JSON type asked for; anything else, and any lookup in a value that is not
// an object, finds nothing.
namespace ovrin::tiptap::detail {

[[nodiscard]] inline const nlohmann::json *member(const nlohmann::json &value, const char *key) {
  if (!value.is_object()) {
    return nullptr;
  }
  const auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

[[nodiscard]] inline const std::string *string_member(const nlohmann::json &value,
                                                      const char *key) {
  const nlohmann::json *found = member(value, key);
  return found != nullptr && found->is_string() ? &found->get_ref<const std::string &>() : nullptr;
}

[[nodiscard]] inline const nlohmann::json *array_member(const nlohmann::json &value,
                                                        const char *key) {
  const nlohmann::json *found = member(value, key);
  return found != nullptr && found->is_array() ? found : nullptr;
}

[[nodiscard]] inline std::optional<bool> bool_member(const nlohmann::json &value, const char *key) {
  const nlohmann::json *found = member(value, key);
  if (found == nullptr || !found->is_boolean()) {
    return std::nullopt;
  }
  return found->get<bool>();
}

// A number written as an integer that is not negative; fractions, exponents
// (2.0, 1e3) and negative numbers do not count.
[[nodiscard]] inline std::optional<std::uint64_t>
non_negative_integer_member(const nlohmann::json &value, const char *key) {
  const nlohmann::json *found = member(value, key);
  if (found == nullptr || !found->is_number_integer()) {
    return std::nullopt;
  }
  if (found->is_number_unsigned()) {
    return found->get<std::uint64_t>();
  }
  const auto signed_value = found->get<std::int64_t>();
  if (signed_value < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(signed_value);
}

// The "attrs" object's member, as above.
[[nodiscard]] inline const nlohmann::json &attrs_of(const nlohmann::json &node) {
  static const nlohmann::json k_none;
  const nlohmann::json *found = member(node, "attrs");
  return found != nullptr ? *found : k_none;
}

} // namespace ovrin::tiptap::detail
