/*
 * Pins down the four tool input types: their JSON schemas as exact text, and how from_json reads a
 * parsed JSON value into each type or explains why it cannot. outcome turns each read into one
 * line, either "ok" plus the fields or "error" plus the message, so each case is a single string
 * comparison. Cases cover objects and the positional array form, wrong value kinds, number ranges,
 * and which error wins when several apply.
 */
#include "ovrin/agent_access/inputs.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ovrin::agent_access {
namespace {

using nlohmann::json;

// Schemas are compared as dumped text, so key order matters. Keys come out sorted, and optional
// fields list "null" in their type and stay out of required.
TEST(InputSchemas, ExactTexts) {
  EXPECT_EQ(GetMeetingInput::json_schema().dump(),
            R"({"$schema":"https://json-schema.org/draft/2020-12/schema","properties":)"
            R"({"meeting_id":{"description":"Ovrin meeting id","type":"string"}},)"
            R"("required":["meeting_id"],"title":"GetMeetingInput","type":"object"})");
  // Indented so the nesting can be read. There is no required key, since every field of
  // ListMeetingsInput is optional.
  EXPECT_EQ(ListMeetingsInput::json_schema().dump(2), R"({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "properties": {
    "limit": {
      "description": "Maximum results; defaults to 20 and is capped at 200",
      "format": "uint32",
      "maximum": 200,
      "minimum": 1,
      "type": [
        "integer",
        "null"
      ]
    },
    "offset": {
      "description": "Number of results to skip; defaults to 0",
      "format": "uint32",
      "minimum": 0,
      "type": [
        "integer",
        "null"
      ]
    },
    "query": {
      "description": "Case-insensitive title or meeting id substring",
      "type": [
        "string",
        "null"
      ]
    },
    "series_id": {
      "description": "Exact recurring series id",
      "type": [
        "string",
        "null"
      ]
    }
  },
  "title": "ListMeetingsInput",
  "type": "object"
})");
  // The schema states a cap of 500, but reading does not apply it: the large limit case below
  // keeps 1000.
  EXPECT_EQ(
      GetMeetingTranscriptInput::json_schema().dump(),
      R"({"$schema":"https://json-schema.org/draft/2020-12/schema","properties":{"limit":)"
      R"({"description":"Maximum words; defaults to 200 and is capped at 500","format":"uint32",)"
      R"("maximum":500,"minimum":1,"type":["integer","null"]},"meeting_id":{"description":)"
      R"("Ovrin meeting id","type":"string"},"offset":{"description":"Word offset; defaults to 0",)"
      R"("format":"uint32","minimum":0,"type":["integer","null"]}},"required":["meeting_id"],)"
      R"("title":"GetMeetingTranscriptInput","type":"object"})");
  EXPECT_EQ(
      GetRecurringMeetingHistoryInput::json_schema().dump(),
      R"({"$schema":"https://json-schema.org/draft/2020-12/schema","properties":{"limit":)"
      R"({"description":"Maximum meetings; defaults to 20 and is capped at 200","format":)"
      R"("uint32","maximum":200,"minimum":1,"type":["integer","null"]},"meeting_id":)"
      R"({"description":"A meeting id used to resolve its recurring series","type":"string"},)"
      R"("offset":{"description":"Number of meetings to skip; defaults to 0","format":"uint32",)"
      R"("minimum":0,"type":["integer","null"]}},"required":["meeting_id"],"title":)"
      R"("GetRecurringMeetingHistoryInput","type":"object"})");
}

// Renders a reading result as one comparable line.
template <typename T> std::string outcome(const std::expected<T, std::string> &read);

// Absent values print as a dash and present strings in quotes, so an empty string ("") stays
// distinct from a missing one.
std::string opt(const std::optional<std::string> &v) { return v ? "\"" + *v + "\"" : "-"; }
std::string opt(const std::optional<std::uint32_t> &v) { return v ? std::to_string(*v) : "-"; }

template <> std::string outcome(const std::expected<GetMeetingInput, std::string> &read) {
  return read ? "ok " + read->meeting_id : "error " + read.error();
}
template <> std::string outcome(const std::expected<ListMeetingsInput, std::string> &read) {
  return read ? "ok " + opt(read->query) + " " + opt(read->series_id) + " " + opt(read->limit) +
                    " " + opt(read->offset)
              : "error " + read.error();
}
// Fields print in the order the array form takes them: offset before limit here, and limit before
// offset for the history input.
template <> std::string outcome(const std::expected<GetMeetingTranscriptInput, std::string> &read) {
  return read ? "ok " + read->meeting_id + " offset " + opt(read->offset) + " limit " +
                    opt(read->limit)
              : "error " + read.error();
}
template <>
std::string outcome(const std::expected<GetRecurringMeetingHistoryInput, std::string> &read) {
  return read ? "ok " + read->meeting_id + " limit " + opt(read->limit) + " offset " +
                    opt(read->offset)
              : "error " + read.error();
}

struct ReadCase {
  const char *name;
  const char *input;
  const char *expected;
};

// json::parse throws on malformed text, so every case input must be valid JSON; only the from_json
// verdict is under test.
template <typename T> void check_reads(std::initializer_list<ReadCase> cases) {
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(T::from_json(json::parse(c.input))), c.expected);
  }
}

TEST(InputReading, GetMeetingInput) {
  check_reads<GetMeetingInput>({
      {"empty object", "{}", "error missing field `meeting_id`"},
      {"extra keys ignored", R"({"zz":[1,{}],"meeting_id":"m1","a":null})", "ok m1"},
      {"number id", R"({"meeting_id":5})", "error invalid type: integer `5`, expected a string"},
      {"null id", R"({"meeting_id":null})", "error invalid type: null, expected a string"},
      {"negative id", R"({"meeting_id":-7})",
       "error invalid type: integer `-7`, expected a string"},
      {"bool id", R"({"meeting_id":true})",
       "error invalid type: boolean `true`, expected a string"},
      {"array id", R"({"meeting_id":[]})", "error invalid type: sequence, expected a string"},
      {"object id", R"({"meeting_id":{}})", "error invalid type: map, expected a string"},
      {"float id", R"({"meeting_id":1e20})",
       "error invalid type: floating point `100000000000000000000.0`, expected a string"},
      {"array form", R"(["m1"])", "ok m1"},
      {"array too long", R"(["m1", 0])",
       "error invalid length 2, expected fewer elements in array"},
      {"empty array", "[]",
       "error invalid length 0, expected struct GetMeetingInput with 1 element"},
      {"bad element first", R"([1, 0])", "error invalid type: integer `1`, expected a string"},
      {"string", R"("m1")", "error invalid type: string \"m1\", expected struct GetMeetingInput"},
      {"escaped string", R"("a\"b\\c\n\t\u0001\u007f")",
       R"(error invalid type: string "a\"b\\c\n\t\u{1}\u{7f}", expected struct GetMeetingInput)"},
      {"null", "null", "error invalid type: null, expected struct GetMeetingInput"},
      {"number", "3.5",
       "error invalid type: floating point `3.5`, expected struct GetMeetingInput"},
  });
}

// Null counts as absent. limit 0 and offset 4294967295 pass, since only the u32 range is checked.
// Any float fails, even 20.0 or 2e1. An integer past 64 bits parses as a float, so it fails on
// type rather than range. nlohmann::json keeps object keys sorted, so limit is read before query
// whatever the text order.
TEST(InputReading, ListMeetingsInput) {
  check_reads<ListMeetingsInput>({
      {"empty object", "{}", "ok - - - -"},
      {"all fields", R"({"query":"a","series_id":"","limit":0,"offset":4294967295})",
       "ok \"a\" \"\" 0 4294967295"},
      {"nulls are absent", R"({"query":null,"series_id":null,"limit":null,"offset":null})",
       "ok - - - -"},
      {"float limit", R"({"limit":20.0})",
       "error invalid type: floating point `20.0`, expected u32"},
      {"exponent limit", R"({"limit":2e1})",
       "error invalid type: floating point `20.0`, expected u32"},
      {"small float", R"({"limit":1.5e-7})",
       "error invalid type: floating point `0.00000015`, expected u32"},
      {"negative limit", R"({"limit":-1})", "error invalid value: integer `-1`, expected u32"},
      {"too big offset", R"({"offset":4294967296})",
       "error invalid value: integer `4294967296`, expected u32"},
      {"beyond 64 bits", R"({"offset":18446744073709551616})",
       "error invalid type: floating point `18446744073709552000.0`, expected u32"},
      {"string limit", R"({"limit":"20"})", "error invalid type: string \"20\", expected u32"},
      {"bool limit", R"({"limit":false})", "error invalid type: boolean `false`, expected u32"},
      {"limit met before query", R"({"query":1,"limit":"x"})",
       "error invalid type: string \"x\", expected u32"},
      {"number query", R"({"query":1})", "error invalid type: integer `1`, expected a string"},
      {"array form", R"(["q", null, 5, 6])", "ok \"q\" - 5 6"},
      {"short array", R"(["q"])",
       "error invalid length 1, expected struct ListMeetingsInput with 4 elements"},
      {"long array", R"([null, null, null, null, null])",
       "error invalid length 5, expected fewer elements in array"},
      {"bad element before length", R"([null, null, -1, null, null])",
       "error invalid value: integer `-1`, expected u32"},
      {"array value", "true",
       "error invalid type: boolean `true`, expected struct ListMeetingsInput"},
  });
}

// The arrays differ in order: the transcript input takes id, offset, limit, and the history input
// takes id, limit, offset. A bad value is reported before a missing id, so fields are read before
// the required check. In [[]] the first element is an array, so the id fails on type.
TEST(InputReading, TranscriptAndHistoryOrders) {
  check_reads<GetMeetingTranscriptInput>({
      {"array order", R"(["m1", 100, 0])", "ok m1 offset 100 limit 0"},
      {"short array", R"(["m1", null])",
       "error invalid length 2, expected struct GetMeetingTranscriptInput with 3 elements"},
      {"large limit kept", R"({"meeting_id":"m1","limit":1000})", "ok m1 offset - limit 1000"},
      {"missing id", R"({"limit":1})", "error missing field `meeting_id`"},
      {"bad value before missing id", R"({"limit":-2})",
       "error invalid value: integer `-2`, expected u32"},
      {"not an object", "[[]]", "error invalid type: sequence, expected a string"},
  });
  check_reads<GetRecurringMeetingHistoryInput>({
      {"array order", R"(["m1", 100, 0])", "ok m1 limit 100 offset 0"},
      {"empty array", "[]",
       "error invalid length 0, expected struct GetRecurringMeetingHistoryInput with 3 elements"},
      {"object", R"({"meeting_id":"","offset":7})", "ok  limit - offset 7"},
      {"map", "{\"meeting_id\":{\"a\":1}}", "error invalid type: map, expected a string"},
  });
}

} // namespace
} // namespace ovrin::agent_access
