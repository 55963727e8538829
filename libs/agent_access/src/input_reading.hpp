#pragma once

// Reading an input record's fields from one JSON value, in object or array
// form, with the reading messages of the input records.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ovrin::agent_access::detail {

enum class FieldKind { text, optional_text, optional_u32 };

struct FieldSpec {
  std::string_view name;
  FieldKind kind;
};

// One read field: the text of a text field, or the optional value.
using FieldValue =
    std::variant<std::string, std::optional<std::string>, std::optional<std::uint32_t>>;

// The fields in declaration order, or the reading message. `record` is the
// record's name, for example "GetMeetingInput". The texts read are moved out
// of `value`, so a large argument is never copied.
[[nodiscard]] std::expected<std::vector<FieldValue>, std::string>
read_fields(nlohmann::json &value, std::string_view record, std::span<const FieldSpec> fields);

// What a value is called in the reading messages, for example "integer `5`".
[[nodiscard]] std::string describe_found(const nlohmann::json &value);

} // namespace ovrin::agent_access::detail
