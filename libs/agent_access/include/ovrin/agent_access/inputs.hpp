#pragma once

// The input records of the access operations, their JSON Schemas (2020-12
// dialect, as the MCP tools announce them) and reading them from a JSON value.
// The records hold the request as received: no defaults, no bounds; the
// operations apply those. Reading accepts an object (members matched by exact
// key, other keys ignored) or an array (the fields in declaration order) and
// fails with the first problem met, for example "missing field `meeting_id`",
// "invalid type: integer `5`, expected a string", "invalid value: integer
// `-1`, expected u32" or "invalid length 2, expected fewer elements in array".

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace ovrin::agent_access {

// The request of get_meeting.
struct GetMeetingInput {
  std::string meeting_id;

  [[nodiscard]] static nlohmann::json json_schema();
  [[nodiscard]] static std::expected<GetMeetingInput, std::string> from_json(nlohmann::json value);

  bool operator==(const GetMeetingInput &) const = default;
};

// The request of list_meetings.
struct ListMeetingsInput {
  std::optional<std::string> query;
  std::optional<std::string> series_id;
  std::optional<std::uint32_t> limit;
  std::optional<std::uint32_t> offset;

  [[nodiscard]] static nlohmann::json json_schema();
  [[nodiscard]] static std::expected<ListMeetingsInput, std::string>
  from_json(nlohmann::json value);

  bool operator==(const ListMeetingsInput &) const = default;
};

// The request of get_meeting_transcript; note `offset` comes before `limit`.
struct GetMeetingTranscriptInput {
  std::string meeting_id;
  std::optional<std::uint32_t> offset;
  std::optional<std::uint32_t> limit;

  [[nodiscard]] static nlohmann::json json_schema();
  [[nodiscard]] static std::expected<GetMeetingTranscriptInput, std::string>
  from_json(nlohmann::json value);

  bool operator==(const GetMeetingTranscriptInput &) const = default;
};

// The request of get_recurring_meeting_history.
struct GetRecurringMeetingHistoryInput {
  std::string meeting_id;
  std::optional<std::uint32_t> limit;
  std::optional<std::uint32_t> offset;

  [[nodiscard]] static nlohmann::json json_schema();
  [[nodiscard]] static std::expected<GetRecurringMeetingHistoryInput, std::string>
  from_json(nlohmann::json value);

  bool operator==(const GetRecurringMeetingHistoryInput &) const = default;
};

} // namespace ovrin::agent_access
