/*
 * Describes and reads the four agent input records. Each record's json_schema builds a JSON Schema
 * object through record_schema and the small property builders. Its from_json hands the received
 * value and a constant field table to detail::read_fields, then takes the read values out by
 * position. A table, the indices used in from_json and the kinds taken must agree, since std::get
 * throws std::bad_variant_access on another alternative. The tables carry no bounds, so the limit
 * ranges in the schemas are not passed to the reader.
 */
#include "ovrin/agent_access/inputs.hpp"

#include "input_reading.hpp"

#include <array>
#include <utility>

namespace ovrin::agent_access {

namespace {

using detail::FieldKind;
using detail::FieldSpec;
using detail::FieldValue;
using Json = nlohmann::json;

// Written as the "$schema" member of every record schema.
constexpr std::string_view k_schema_dialect = "https://json-schema.org/draft/2020-12/schema";

Json text_schema(std::string_view description) {
  return Json{{"description", description}, {"type", "string"}};
}

Json optional_text_schema(std::string_view description) {
  return Json{{"description", description}, {"type", Json::array({"string", "null"})}};
}

// For unbounded counts such as offset: only the lower limit 0 is given, and null stands for
// leaving the field out.
Json optional_u32_schema(std::string_view description) {
  return Json{{"description", description},
              {"format", "uint32"},
              {"minimum", 0},
              {"type", Json::array({"integer", "null"})}};
}

// Like optional_u32_schema but with both limits; for example the list limit gets minimum 1 and
// maximum 200, so a client that follows the schema sends no 0.
Json bounded_u32_schema(std::string_view description, unsigned minimum, unsigned maximum) {
  return Json{{"description", description},
              {"format", "uint32"},
              {"maximum", maximum},
              {"minimum", minimum},
              {"type", Json::array({"integer", "null"})}};
}

// meeting_id is the only name that can be listed as required; the list record passes false because
// all of its fields are optional. nlohmann::json keeps object keys sorted, so the order of the
// assignments below does not change the output.
Json record_schema(std::string_view title, Json properties, bool meeting_id_required) {
  Json schema = Json::object();
  schema["$schema"] = k_schema_dialect;
  schema["properties"] = std::move(properties);
  if (meeting_id_required) {
    schema["required"] = Json::array({"meeting_id"});
  }
  schema["title"] = title;
  schema["type"] = "object";
  return schema;
}

// Moves the text out of the read vector; each index is taken once, so the moved-from string is
// never read again.
std::string take_text(FieldValue &value) { return std::move(std::get<std::string>(value)); }

std::optional<std::string> take_optional_text(FieldValue &value) {
  return std::move(std::get<std::optional<std::string>>(value));
}

std::optional<std::uint32_t> take_u32(FieldValue &value) {
  return std::get<std::optional<std::uint32_t>>(value);
}

// Field order here fixes the indices used in from_json: the transcript table reads offset before
// limit while the history table reads limit before offset, each matching the indices its own
// from_json uses.
constexpr std::array k_get_meeting_fields{FieldSpec{"meeting_id", FieldKind::text}};
constexpr std::array k_list_meetings_fields{
    FieldSpec{"query", FieldKind::optional_text}, FieldSpec{"series_id", FieldKind::optional_text},
    FieldSpec{"limit", FieldKind::optional_u32}, FieldSpec{"offset", FieldKind::optional_u32}};
constexpr std::array k_transcript_fields{FieldSpec{"meeting_id", FieldKind::text},
                                         FieldSpec{"offset", FieldKind::optional_u32},
                                         FieldSpec{"limit", FieldKind::optional_u32}};
constexpr std::array k_history_fields{FieldSpec{"meeting_id", FieldKind::text},
                                      FieldSpec{"limit", FieldKind::optional_u32},
                                      FieldSpec{"offset", FieldKind::optional_u32}};

} // namespace

Json GetMeetingInput::json_schema() {
  return record_schema("GetMeetingInput", Json{{"meeting_id", text_schema("Ovrin meeting id")}},
                       true);
}

// Taken by value so that read_fields may move the texts out of this copy; a caller that moves its
// argument in avoids copying a large text at all.
std::expected<GetMeetingInput, std::string> GetMeetingInput::from_json(Json value) {
  auto fields = detail::read_fields(value, "GetMeetingInput", k_get_meeting_fields);
  if (!fields) {
    // The reading message is passed on unchanged, so it already names the record.
    return std::unexpected(std::move(fields.error()));
  }
  return GetMeetingInput{take_text((*fields)[0])};
}

Json ListMeetingsInput::json_schema() {
  return record_schema(
      "ListMeetingsInput",
      Json{{"query", optional_text_schema("Case-insensitive title or meeting id substring")},
           {"series_id", optional_text_schema("Exact recurring series id")},
           {"limit",
            bounded_u32_schema("Maximum results; defaults to 20 and is capped at 200", 1, 200)},
           {"offset", optional_u32_schema("Number of results to skip; defaults to 0")}},
      false);
}

std::expected<ListMeetingsInput, std::string> ListMeetingsInput::from_json(Json value) {
  auto fields = detail::read_fields(value, "ListMeetingsInput", k_list_meetings_fields);
  if (!fields) {
    return std::unexpected(std::move(fields.error()));
  }
  auto &f = *fields;
  // Indices 0 to 3 follow k_list_meetings_fields: query, series_id, limit, offset.
  return ListMeetingsInput{take_optional_text(f[0]), take_optional_text(f[1]), take_u32(f[2]),
                           take_u32(f[3])};
}

Json GetMeetingTranscriptInput::json_schema() {
  return record_schema(
      "GetMeetingTranscriptInput",
      Json{{"meeting_id", text_schema("Ovrin meeting id")},
           {"offset", optional_u32_schema("Word offset; defaults to 0")},
           {"limit",
            bounded_u32_schema("Maximum words; defaults to 200 and is capped at 500", 1, 500)}},
      true);
}

std::expected<GetMeetingTranscriptInput, std::string>
GetMeetingTranscriptInput::from_json(Json value) {
  auto fields = detail::read_fields(value, "GetMeetingTranscriptInput", k_transcript_fields);
  if (!fields) {
    return std::unexpected(std::move(fields.error()));
  }
  auto &f = *fields;
  // offset is index 1 and limit index 2 here, the reverse of the history record.
  return GetMeetingTranscriptInput{take_text(f[0]), take_u32(f[1]), take_u32(f[2])};
}

Json GetRecurringMeetingHistoryInput::json_schema() {
  return record_schema(
      "GetRecurringMeetingHistoryInput",
      Json{{"meeting_id", text_schema("A meeting id used to resolve its recurring series")},
           {"limit",
            bounded_u32_schema("Maximum meetings; defaults to 20 and is capped at 200", 1, 200)},
           {"offset", optional_u32_schema("Number of meetings to skip; defaults to 0")}},
      true);
}

std::expected<GetRecurringMeetingHistoryInput, std::string>
GetRecurringMeetingHistoryInput::from_json(Json value) {
  auto fields = detail::read_fields(value, "GetRecurringMeetingHistoryInput", k_history_fields);
  if (!fields) {
    return std::unexpected(std::move(fields.error()));
  }
  auto &f = *fields;
  return GetRecurringMeetingHistoryInput{take_text(f[0]), take_u32(f[1]), take_u32(f[2])};
}

} // namespace ovrin::agent_access
