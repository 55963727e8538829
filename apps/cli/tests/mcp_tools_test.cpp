/*
 * Drives the tools/list and tools/call handlers through the fixture's answer, which takes one
 * JSON-RPC request line and returns the reply line. Each reply is compared as whole text, so key
 * order, escaping and spacing all count. Rows are put in place through m_db before any call.
 * Expected replies are either spelled out with the helpers below or, for transcripts and meetings,
 * built from the agent_access value passed through record_result and response_line, so the tool's
 * own writer must give exactly the bytes of that generic serialization. The last test drops tables
 * to turn database errors into internal-error replies.
 */
#include "mcp/tools.hpp"
#include "mcp_server_fixture.hpp"
#include "ovrin/agent_access/meeting_load.hpp"
#include "ovrin/agent_access/transcript_pages.hpp"

#include <cstdint>
#include <limits>
#include <optional>

namespace ovrin::mcp {
namespace {

using Tools = testing::ServerFixture;
using testing::error_reply;
using testing::request;

std::string call(int id, const std::string &name, const nlohmann::json &arguments) {
  nlohmann::json params = {{"name", name}};
  // A null arguments value leaves the key out entirely, which the "arguments absent" case relies
  // on; an empty object is still sent as {} and reaches the missing-field path by another route.
  if (!arguments.is_null()) {
    params["arguments"] = arguments;
  }
  return testing::request(id, "tools/call", params);
}

// The whole reply of a successful call whose structured content is `json`.
std::string tool_reply(int id, const std::string &json) {
  // The structured JSON appears twice: dumped as a JSON string for the text content, and raw as
  // structuredContent, so {"a":1} shows up once as "{\"a\":1}" and once unchanged. Doubled braces
  // are fmt escapes for literal braces.
  return fmt::format(
      R"({{"jsonrpc":"2.0","id":{},"result":{{"content":[{{"type":"text","text":{}}}],)"
      R"("structuredContent":{},"isError":false}}}})",
      id, nlohmann::json(json).dump(), json);
}

std::string descriptor(const std::string &name, const std::string &description,
                       const std::string &schema) {
  // Every descriptor carries the same four hints (read-only, not destructive, idempotent,
  // closed-world); only name, description and input schema differ between tools.
  return fmt::format(R"({{"name":"{}","description":"{}","inputSchema":{},"annotations":)"
                     R"({{"readOnlyHint":true,"destructiveHint":false,"idempotentHint":true,)"
                     R"("openWorldHint":false}}}})",
                     name, description, schema);
}

// Schema of an optional unsigned 32-bit field that also accepts null; bounds defaults to a minimum
// of 0, and the limit fields pass their own minimum of 1 and a maximum.
std::string u32(const std::string &description, const std::string &bounds = R"("minimum":0)") {
  return fmt::format(R"({{"description":"{}","format":"uint32",{},"type":["integer","null"]}})",
                     description, bounds);
}

// Tools are listed in name order and each schema's properties in key order (limit, meeting_id,
// offset), so the whole list is one fixed string; the cursor sent with the request is expected to
// change nothing.
TEST_F(Tools, ListGivesTheFourDescriptorsInNameOrder) {
  const std::string dialect = R"("$schema":"https://json-schema.org/draft/2020-12/schema")";
  const std::string meeting_id =
      R"("meeting_id":{"description":"Ovrin meeting id","type":"string"})";
  const std::string tools =
      descriptor("get_meeting",
                 "Get one Ovrin meeting with its canonical note, summaries, participants, and "
                 "action items. Use get_meeting_transcript separately for transcript words.",
                 "{" + dialect + R"(,"properties":{)" + meeting_id +
                     R"(},"required":["meeting_id"],"title":"GetMeetingInput","type":"object"})") +
      "," +
      descriptor("get_meeting_transcript",
                 "Get a bounded page of transcript words and readable text for an Ovrin meeting. "
                 "Pass pagination.next_offset as offset to continue.",
                 "{" + dialect + R"(,"properties":{"limit":)" +
                     u32("Maximum words; defaults to 200 and is capped at 500",
                         R"("maximum":500,"minimum":1)") +
                     "," + meeting_id + R"(,"offset":)" + u32("Word offset; defaults to 0") +
                     R"(},"required":["meeting_id"],"title":"GetMeetingTranscriptInput",)"
                     R"("type":"object"})") +
      "," +
      descriptor("get_recurring_meeting_history",
                 "List meetings in the same recurring series as the supplied meeting, newest "
                 "first, with pagination metadata.",
                 "{" + dialect + R"(,"properties":{"limit":)" +
                     u32("Maximum meetings; defaults to 20 and is capped at 200",
                         R"("maximum":200,"minimum":1)") +
                     R"(,"meeting_id":{"description":"A meeting id used to resolve its )"
                     R"(recurring series","type":"string"},"offset":)" +
                     u32("Number of meetings to skip; defaults to 0") +
                     R"(},"required":["meeting_id"],"title":"GetRecurringMeetingHistoryInput",)"
                     R"("type":"object"})") +
      "," +
      descriptor("list_meetings",
                 "List recent Ovrin meetings with pagination metadata. Use query to narrow by "
                 "title or meeting id, then pass next_offset as offset to continue.",
                 "{" + dialect + R"(,"properties":{"limit":)" +
                     u32("Maximum results; defaults to 20 and is capped at 200",
                         R"("maximum":200,"minimum":1)") +
                     R"(,"offset":)" + u32("Number of results to skip; defaults to 0") +
                     R"(,"query":{"description":"Case-insensitive title or meeting id )"
                     R"(substring","type":["string","null"]},"series_id":{"description":)"
                     R"("Exact recurring series id","type":["string","null"]}},)"
                     R"("title":"ListMeetingsInput","type":"object"})");
  // Compared as one string, so any added field, reordering or change of whitespace in the reply
  // fails the test.
  const std::string expected = R"({"jsonrpc":"2.0","id":1,"result":{"tools":[)" + tools + "]}}";
  EXPECT_EQ(answer(request(1, "tools/list", {{"cursor", "ignored"}})), expected);
}

// m1 has an automatic title and starts a day after m2, so it is the newest and comes first in the
// listing; solo has no series, and t1 gives m2 three words.
TEST_F(Tools, CallsAndTheirErrors) {
  m_db.meeting("m1", {{"title", "Generated"},
                      {"title_is_default", 1},
                      {"started_at", "2024-01-02T09:00:00Z"},
                      {"series_id", "s1"}});
  m_db.meeting("m2",
               {{"title", "Retro"}, {"started_at", "2024-01-01T09:00:00Z"}, {"series_id", "s1"}});
  m_db.meeting("solo");
  m_db.transcript("t1", "m2",
                  {{"words_json", R"([{"text":"one"},{"text":"two"},{"text":"three"}])"}});
  // The listed m1 shows its title blanked while title_is_default stays true; fields not set above,
  // such as ended_at, come from the fixture's default row, as this text shows.
  const std::string first_item =
      R"({"created_at":"2024-01-01T09:00:00Z","ended_at":"2024-01-01T09:30:00Z","id":"m1",)"
      R"("kind":"meeting","series_id":"s1","started_at":"2024-01-02T09:00:00Z",)"
      R"("status":"completed","title":"","title_is_default":true,)"
      R"("updated_at":"2024-01-01T10:00:00Z"})";
  // The error cases pin the codes: an unknown tool gives -32602, a task on a known tool is refused
  // with -32602 but a task on an unknown tool gives -32603, missing or absent arguments both
  // report the missing meeting_id, a wrong type quotes the offending value, and an unknown meeting
  // echoes its id as given, quote and trailing space included.
  struct Case {
    const char *name;
    std::string line;
    std::string reply;
  };
  // list_meetings with limit 1 returns one item with next_offset 1 but total null; a limit of 0 is
  // raised to 1 and a null query is accepted; history of a meeting without a series is empty with
  // the default limit 20; the transcript page at offset 2 with limit 0, raised to 1, returns the
  // third word, and next_offset is null because 2 + 1 reaches the total of 3.
  const Case cases[] = {
      {"list blanks automatic titles", call(1, "list_meetings", {{"limit", 1}}),
       tool_reply(1, R"({"meetings":[)" + first_item +
                         R"(],"pagination":{"limit":1,"next_offset":1,"offset":0,"returned":1,)"
                         R"("total":null}})")},
      {"limit 0 is raised to 1", call(12, "list_meetings", {{"limit", 0}, {"query", nullptr}}),
       tool_reply(12, R"({"meetings":[)" + first_item +
                          R"(],"pagination":{"limit":1,"next_offset":1,"offset":0,"returned":1,)"
                          R"("total":null}})")},
      {"history of a meeting without a series is empty",
       call(2, "get_recurring_meeting_history", {{"meeting_id", "solo"}}),
       tool_reply(2, R"({"meetings":[],"pagination":{"limit":20,"next_offset":null,"offset":0,)"
                     R"("returned":0,"total":0}})")},
      {"transcript page returned as it is",
       call(3, "get_meeting_transcript", {{"meeting_id", "m2"}, {"offset", 2}, {"limit", 0}}),
       tool_reply(3, R"({"meeting_id":"m2","pagination":{"limit":1,"next_offset":null,"offset":2,)"
                     R"("returned":1,"total":3},"text":"three","words":[{"text":"three",)"
                     R"("transcript_id":"t1"}]})")},
      {"unknown tool", call(4, "no_such_tool", nullptr), error_reply(4, -32602, "tool not found")},
      {"task on a known tool",
       request(5, "tools/call", {{"name", "get_meeting"}, {"task", nlohmann::json::object()}}),
       error_reply(5, -32602, "Tool does not support task-based invocation")},
      {"task on an unknown tool",
       request(6, "tools/call", {{"name", "nope"}, {"task", {{"ttl", 5}}}}),
       error_reply(6, -32603, "Task processing not implemented")},
      {"missing meeting id", call(7, "get_meeting", nlohmann::json::object()),
       error_reply(7, -32602, "failed to deserialize parameters: missing field `meeting_id`")},
      {"arguments absent", call(8, "get_meeting", nullptr),
       error_reply(8, -32602, "failed to deserialize parameters: missing field `meeting_id`")},
      {"wrong argument type", call(9, "get_meeting_transcript", {{"meeting_id", 5}}),
       error_reply(9, -32602,
                   "failed to deserialize parameters: invalid type: integer `5`, expected a "
                   "string")},
      {"meeting not found", call(10, "get_meeting", {{"meeting_id", "a'b "}}),
       error_reply(10, -32602, "meeting 'a'b ' not found")},
      {"transcript of a missing meeting", call(11, "get_meeting_transcript", {{"meeting_id", "x"}}),
       error_reply(11, -32602, "meeting 'x' not found")},
  };
  // SCOPED_TRACE labels a failing comparison with the case name, since every case shares one
  // EXPECT.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer(c.line), c.reply);
  }
}

// The page's reply is written from the words' stored text; it must be the
// reply of the page built as a value (the parsed transcripts paged), whatever
// the words hold and whatever the request id is.
TEST_F(Tools, TranscriptPageRepliesAreThoseOfThePageAsAValue) {
  // t1's id holds a quote, a backslash, a non-ASCII letter and a control byte, and its words mix
  // objects with bare strings, numbers, arrays, duplicate and escaped keys, nested values and an
  // oversized integer, so the tool's direct text writer is checked against the generic dump on
  // input that is easy to mis-escape or reorder.
  m_db.meeting("m1");
  m_db.transcript(
      "t\"\\\u00e9\x01", "m1",
      {{"started_at_ms", 1},
       {"words_json",
        R"([{"text":" caf\u00e9 ","speaker":"S","start_ms":1,"end_ms":2},"bare",{"text":"\n\"q\""},)"
        R"({"transcript_id":"old","text":"a","transcript_id":3},{"\u0074ranscript_id":"e"},)"
        R"({"z":1.50,"a":[{"y":1,"b":-0}],"text":"nested"},12345678901234567890123,{},)"
        R"({"transcript_i":1,"transcripts":2,"~":3,"\u00e9":4,"text":"keys"},[1,{"b":2,"a":1}]])"}});
  m_db.transcript("t2", "m1",
                  {{"started_at_ms", 2}, {"words_json", R"([{"text":"two"},7,{"text":"three"}])"}});
  // t3's words_json is not a list; whatever the shared page code makes of it, the reply must
  // match.
  m_db.transcript("t3", "m1", {{"started_at_ms", 3}, {"words_json", "not a list"}});
  // The expected pages come from the same parsed transcripts the tool reads, loaded once because
  // the rows do not change between cases.
  const auto transcripts = agent_access::load_transcripts(server().db(), "m1");
  ASSERT_TRUE(transcripts.has_value());
  struct Case {
    nlohmann::json id;
    std::optional<std::uint32_t> offset;
    std::optional<std::uint32_t> limit;
  };
  // Ids cover a positive integer, a negative integer and a string with escapes; the offset and
  // limit pairs step from the start through the middle to the far end of the thirteen entries t1
  // and t2 list, and the first case leaves both out.
  const Case cases[] = {{1, std::nullopt, std::nullopt},
                        {"s\"\u00e9\\", 0, 500},
                        {-7, 3, 4},
                        {2, 9, 3},
                        {3, 12, 1},
                        {4, 13, 10}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id.dump());
    nlohmann::json arguments = {{"meeting_id", "m1"}};
    // Absent fields are left out of the arguments rather than sent as null, so the tool's own
    // defaults apply.
    if (c.offset) {
      arguments["offset"] = *c.offset;
    }
    if (c.limit) {
      arguments["limit"] = *c.limit;
    }
    const auto line =
        nlohmann::json{{"jsonrpc", "2.0"},
                       {"id", c.id},
                       {"method", "tools/call"},
                       {"params", {{"name", "get_meeting_transcript"}, {"arguments", arguments}}}}
            .dump();
    // value_or(0) and value_or(200) mirror the defaults the descriptor states, so the first case
    // is compared against the default page.
    const auto page = agent_access::transcript_page("m1", *transcripts, c.offset.value_or(0),
                                                    c.limit.value_or(200));
    EXPECT_EQ(answer(line), response_line(c.id, record_result(page)));
  }
}

// The generated title must be blanked in both the structured value and its text copy; the extra
// "unknown" argument is accepted and ignored.
TEST_F(Tools, MeetingTitleBlankedInBothForms) {
  m_db.meeting("m1", {{"title", "Generated"}, {"title_is_default", 1}});
  const auto reply = nlohmann::json::parse(answer(
      call(1, "get_meeting", {{"meeting_id", "m1"}, {"unknown", nlohmann::json::array({1})}})));
  const auto &result = reply.at("result");
  EXPECT_EQ(result.at("structuredContent").at("title"), "");
  EXPECT_EQ(result.at("structuredContent").at("title_is_default"), true);
  // The text content must be the compact dump of structuredContent, so the two forms cannot drift
  // apart.
  EXPECT_EQ(result.at("content").at(0).at("text"), result.at("structuredContent").dump());
  EXPECT_EQ(result.at("isError"), false);
}

// get_meeting writes its answer as text; every byte of it is that of the
// meeting's generic JSON value as the other tools write theirs.
TEST_F(Tools, MeetingAnswerIsItsValueWritten) {
  // The title holds tab, quote, backslash, the control bytes 0x01 and 0x1f, DEL, non-ASCII
  // characters including one above U+FFFF, and a newline, so every escaping branch of the writer
  // is reached.
  m_db.meeting("odd",
               {{"title", "Tab\tquote\" back\\ \x01\x1f\x7f \u00fcn\u00ef \u65e5 \U0001F600 \n"},
                {"kind", "k\"ind"},
                {"started_at", nullptr},
                {"series_id", "s/1"}});
  // The note body is prosemirror JSON with its own escapes, and sort_order takes the extreme int64
  // values, so ordering and number output are checked at both ends.
  m_db.document("n1", "odd",
                {{"kind", "note"},
                 {"title", "Note \u2028"},
                 {"body_format", "prosemirror_json"},
                 {"body", R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":)"
                          R"("text","text":"Hello \"world\" \\ \u00fc"}]}]})"},
                 {"sort_order", std::numeric_limits<std::int64_t>::min()}});
  m_db.document("s1", "odd",
                {{"kind", "summary"},
                 {"body_format", "markdown"},
                 {"body", "# H\n\n* \"b\" \\x\x1b"},
                 {"sort_order", std::numeric_limits<std::int64_t>::max()}});
  // s2 claims prosemirror_json but its body is not JSON, and s3 is soft-deleted; both must come
  // out exactly as the generic value shows them.
  m_db.document("s2", "odd",
                {{"kind", "summary"}, {"body_format", "prosemirror_json"}, {"body", "not json{"}});
  m_db.document("s3", "odd", {{"kind", "summary"}, {"deleted_at", "2024-01-01"}});
  m_db.organization("o1", {{"name", "Org \"\u00d6\""}});
  m_db.human("h1", {{"name", "H\u00fcman \x1b"}, {"organization_id", "o1"}});
  m_db.participant("p1", "odd", {{"human_id", "h1"}, {"display_name", "Disp \"1\""}});
  // p2 has no human and no display name, and a2 below has empty text with null dates, exercising
  // null fields inside the lists.
  m_db.participant("p2", "odd", {{"human_id", nullptr}, {"display_name", nullptr}});
  m_db.action_item("a1", "odd", {{"text", "Do \"it\"\nnow \\o/"}, {"completed_at", "2024"}});
  m_db.action_item("a2", "odd", {{"text", ""}, {"completed_at", nullptr}, {"due_at", nullptr}});
  m_db.meeting("generated", {{"title", "Auto"}, {"title_is_default", 1}});
  // bare has empty strings and no documents, participants or action items.
  m_db.meeting("bare", {{"title", ""}, {"kind", ""}, {"timezone", ""}});
  struct Case {
    const char *name;
    nlohmann::json id;
    std::string meeting_id;
  };
  // Request ids include a string with quotes and a non-ASCII letter and a large negative integer,
  // each of which must be echoed back unchanged.
  const Case cases[] = {
      {"unusual values", 1, "odd"},
      {"generated title blanked", "a \"quoted\" id \u00fc", "generated"},
      {"no note, no lists", -9007199254740993, "bare"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto meeting = agent_access::get_meeting(server().db(), {c.meeting_id});
    ASSERT_TRUE(meeting.has_value());
    // without_automatic_title applies the same blanking as the tool, so value and reply agree for
    // the "generated" meeting.
    const auto value_line = response_line(
        c.id, record_result(agent_access::Meeting::without_automatic_title(std::move(*meeting))));
    const auto line =
        nlohmann::json{
            {"jsonrpc", "2.0"},
            {"id", c.id},
            {"method", "tools/call"},
            {"params", {{"name", "get_meeting"}, {"arguments", {{"meeting_id", c.meeting_id}}}}}}
            .dump();
    EXPECT_EQ(answer(line), value_line);
  }
}

TEST_F(Tools, DatabaseFailuresAreInternalErrors) {
  m_db.meeting("m1");
  // Dropping transcripts leaves the meeting lookup working, so the failure comes from the
  // transcript load and is reported as -32603 with the database message appended, not as a -32602
  // not-found.
  m_db.drop_table("transcripts");
  EXPECT_EQ(answer(call(1, "get_meeting_transcript", {{"meeting_id", "m1"}})),
            error_reply(1, -32603,
                        "load transcript failed: error returned from database: (code: 1) no such "
                        "table: transcripts"));
  // The message names the sessions table, so listing reads from it; dropping it makes
  // list_meetings fail the same way.
  m_db.drop_table("sessions");
  EXPECT_EQ(answer(call(2, "list_meetings", nlohmann::json::object())),
            error_reply(2, -32603,
                        "list meetings failed: error returned from database: (code: 1) no such "
                        "table: sessions"));
}

} // namespace
} // namespace ovrin::mcp
