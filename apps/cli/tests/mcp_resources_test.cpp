/*
 * Exercises the MCP server's resource methods through the shared server fixture, which owns a
 * fixture database m_db and answers one JSON-RPC request string with one reply string. Tests seed
 * meetings and transcripts, send resources/templates/list, resources/list or resources/read, and
 * compare the whole reply text, so field order and escaping are part of each expectation. Read
 * errors come back as JSON-RPC errors: -32602 for bad URIs, bad parameters and unknown meetings,
 * and -32603 when the database fails.
 */
#include "mcp_server_fixture.hpp"

namespace ovrin::mcp {
namespace {

using Resources = testing::ServerFixture;
using testing::error_reply;
using testing::request;

// Builds a resources/read request for a single URI.
std::string read(int id, const std::string &uri) {
  return testing::request(id, "resources/read", {{"uri", uri}});
}

// Expected success reply for a read, with one contents entry; uri and text are JSON-encoded so
// quotes and non-ASCII characters match the server's escaping, while mime is inserted as is, and
// doubled braces are literal braces for fmt.
std::string text_reply(int id, const std::string &uri, const char *mime, const std::string &text) {
  return fmt::format(
      R"({{"jsonrpc":"2.0","id":{},"result":{{"contents":[{{"uri":{},"mimeType":"{}",)"
      R"("text":{}}}]}}}})",
      id, nlohmann::json(uri).dump(), mime, nlohmann::json(text).dump());
}

// The templates come in a fixed order, and a cursor given to this method is ignored.
TEST_F(Resources, TemplatesInOrder) {
  EXPECT_EQ(
      answer(request(1, "resources/templates/list", {{"cursor", "5"}})),
      R"({"jsonrpc":"2.0","id":1,"result":{"resourceTemplates":[)"
      R"({"uriTemplate":"ovrin://meetings/{meeting_id}","name":"Ovrin meeting","description":)"
      R"("Meeting metadata, note, summaries, people, and action items","mimeType":"text/markdown"},)"
      R"({"uriTemplate":"ovrin://meetings/{meeting_id}/transcript{?offset,limit}","name":)"
      R"("Ovrin meeting transcript","description":"A bounded page of meeting transcript text",)"
      R"("mimeType":"text/plain"},)"
      R"({"uriTemplate":"ovrin://series/{series_id}","name":"Ovrin meeting series",)"
      R"("description":"Recurring meeting history","mimeType":"text/markdown"}]}})");
}

// Twenty-seven meetings, newest start first, are split into pages of twenty. The first page begins
// with the three March meetings: a default title or one made only of whitespace is listed as
// Untitled meeting, other titles keep their padding, and ids go into the URI unescaped. nextCursor
// is the offset of the next page and is absent on the last page.
TEST_F(Resources, ListPagesOfTwenty) {
  for (int i = 1; i <= 24; ++i) {
    m_db.meeting(fmt::format("m{:02}", i),
                 {{"started_at", fmt::format("2024-02-{:02}T09:00:00Z", i)}});
  }
  m_db.meeting(
      "auto",
      {{"title", "Generated"}, {"title_is_default", 1}, {"started_at", "2024-03-03T09:00:00Z"}});
  m_db.meeting("spaces", {{"title", " \t "}, {"started_at", "2024-03-02T09:00:00Z"}});
  m_db.meeting("a b/c", {{"title", " padded "}, {"started_at", "2024-03-01T09:00:00Z"}});
  const auto entry = [](const std::string &id, const std::string &name) {
    return fmt::format(R"({{"uri":"ovrin://meetings/{}","name":{},"description":"Ovrin meeting )"
                       R"(context","mimeType":"text/markdown"}})",
                       id, nlohmann::json(name).dump());
  };
  std::string first = entry("auto", "Untitled meeting") + "," +
                      entry("spaces", "Untitled meeting") + "," + entry("a b/c", " padded ");
  for (int i = 24; i >= 8; --i) {
    first += "," + entry(fmt::format("m{:02}", i), fmt::format("Meeting m{:02}", i));
  }
  std::string last;
  for (int i = 7; i >= 1; --i) {
    last += (last.empty() ? "" : ",") +
            entry(fmt::format("m{:02}", i), fmt::format("Meeting m{:02}", i));
  }
  EXPECT_EQ(answer(request(1, "resources/list", nlohmann::json::object())),
            R"({"jsonrpc":"2.0","id":1,"result":{"nextCursor":"20","resources":[)" + first + "]}}");
  // A request without params behaves like one with an empty params object.
  EXPECT_EQ(answer(R"({"jsonrpc":"2.0","id":2,"method":"resources/list"})"),
            R"({"jsonrpc":"2.0","id":2,"result":{"nextCursor":"20","resources":[)" + first + "]}}");
  // The cursor is read as decimal, accepting a leading plus and leading zeros.
  for (const char *cursor : {"20", "+20", "0020"}) {
    SCOPED_TRACE(cursor);
    EXPECT_EQ(answer(request(3, "resources/list", {{"cursor", cursor}})),
              R"({"jsonrpc":"2.0","id":3,"result":{"resources":[)" + last + "]}}");
  }
  // A cursor past the end gives an empty page, not an error.
  EXPECT_EQ(answer(request(4, "resources/list", {{"cursor", "4294967295"}})),
            R"({"jsonrpc":"2.0","id":4,"result":{"resources":[]}})");
  // Rejected cursors: negatives, non-digits, empty text, values above 4294967295, leading or inner
  // spaces, a doubled sign and decimals.
  for (const char *cursor : {"-1", "abc", "", "4294967296", " 20", "2 0", "++1", "1.0"}) {
    SCOPED_TRACE(cursor);
    EXPECT_EQ(answer(request(5, "resources/list", {{"cursor", cursor}})),
              error_reply(5, -32602, "resource cursor must be an integer"));
  }
}

// A transcript page counts words from words_json, joined by single spaces. The default is 200
// words, a limit of 0 is raised to one word and limits above 500 are cut to 500. A percent-encoded
// plus in the query is accepted and the fragment is ignored. A series lists its meetings newest
// first, joined by newlines with none at the end; it uses created_at when started_at is empty and
// Untitled for a default or empty title.
TEST_F(Resources, ReadEachKind) {
  m_db.meeting("m1", {{"title", "Generated"},
                      {"title_is_default", 1},
                      {"series_id", "s1"},
                      {"started_at", "2024-01-03T09:00:00Z"}});
  m_db.meeting("m2", {{"title", ""},
                      {"series_id", "s1"},
                      {"started_at", ""},
                      {"created_at", "2024-01-02T08:00:00Z"}});
  m_db.meeting(
      "m3", {{"title", "Kick-off"}, {"series_id", "s1"}, {"started_at", "2024-01-01T09:00:00Z"}});
  // Six hundred words, w0 to w599, enough to show both the default page and the 500 cap.
  std::string words = "[";
  for (int i = 0; i < 600; ++i) {
    words += fmt::format(R"({}{{"text":"w{}"}})", i == 0 ? "" : ",", i);
  }
  words += "]";
  m_db.transcript("t1", "m3", {{"words_json", words}});
  // Expected text for count words starting at from, separated by spaces.
  const auto word_text = [](int from, int count) {
    std::string out;
    for (int i = from; i < from + count; ++i) {
      out += fmt::format("{}w{}", out.empty() ? "" : " ", i);
    }
    return out;
  };
  struct Case {
    const char *name;
    std::string uri;
    const char *mime;
    std::string text;
  };
  const Case cases[] = {
      {"transcript, first 200 words", "ovrin://meetings/m3/transcript", "text/plain",
       word_text(0, 200)},
      {"transcript, limit 0 gives one word", "ovrin://meetings/m3/transcript?limit=0&offset=5",
       "text/plain", word_text(5, 1)},
      {"transcript, limit capped at 500", "ovrin://meetings/m3/transcript?limit=10000",
       "text/plain", word_text(0, 500)},
      {"transcript, escaped plus sign", "ovrin://meetings/m3/transcript?limit=%2B2#x", "text/plain",
       word_text(0, 2)},
      {"series", "ovrin://series/s1", "text/markdown",
       "- 2024-01-03T09:00:00Z \u2014 [Untitled](ovrin://meetings/m1)\n"
       "- 2024-01-02T08:00:00Z \u2014 [Untitled](ovrin://meetings/m2)\n"
       "- 2024-01-01T09:00:00Z \u2014 [Kick-off](ovrin://meetings/m3)"},
      {"series without meetings", "ovrin://series/none", "text/markdown", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The reply echoes the URI exactly as requested.
    EXPECT_EQ(answer(read(1, c.uri)), text_reply(1, c.uri, c.mime, c.text));
  }
}

// An upper-case scheme, a doubled slash and a trailing slash are tolerated, and the reply still
// echoes the URI as sent; the automatic title is replaced by Untitled meeting in the heading and
// appears nowhere in the text.
TEST_F(Resources, MeetingReadsAsItsMarkdownWithTheAutomaticTitleBlanked) {
  m_db.meeting("m1", {{"title", "Generated"}, {"title_is_default", 1}});
  const std::string uri = "OVRIN://meetings//m1/";
  const auto reply = answer(read(1, uri));
  const auto text =
      nlohmann::json::parse(reply).at("result").at("contents").at(0).at("text").get<std::string>();
  EXPECT_TRUE(text.starts_with("# Untitled meeting\n")) << text;
  EXPECT_EQ(text.find("Generated"), std::string::npos) << text;
  // The full reply is compared only after the text is extracted, because the rest of the markdown
  // body is not spelled out here.
  EXPECT_EQ(reply, text_reply(1, uri, "text/markdown", text));
}

// A series read stops at one hundred meetings; with no trailing newline, 100 lines hold 99
// newlines.
TEST_F(Resources, SeriesShowsOneHundredMeetings) {
  for (int i = 0; i < 150; ++i) {
    m_db.meeting(fmt::format("m{:03}", i), {{"series_id", "big"}});
  }
  const auto reply = nlohmann::json::parse(answer(read(1, "ovrin://series/big")));
  const auto text = reply.at("result").at("contents").at(0).at("text").get<std::string>();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 99);
}

// Each URI problem has its own message. A raw plus in the limit is rejected even though the
// encoded form is accepted, and the meeting id is used undecoded, so m%201 is looked up as
// written.
TEST_F(Resources, ReadErrors) {
  m_db.meeting("m1");
  struct Case {
    std::string uri;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"meetings/m1", -32602, "invalid Ovrin resource URI"},
      {"file:///m1", -32602, "resource URI must use the ovrin scheme"},
      {"ovrin:meetings/m1", -32602, "resource URI is missing a type"},
      {"ovrin://meetings/m1/transcript/extra", -32602, "unsupported Ovrin resource URI"},
      {"ovrin://series/", -32602, "unsupported Ovrin resource URI"},
      {"ovrin://meetings/m1/transcript?offset=x&limit=y", -32602,
       "transcript offset must be an integer"},
      {"ovrin://meetings/m1/transcript?limit=+2", -32602, "transcript limit must be an integer"},
      {"ovrin://meetings/none", -32602, "meeting 'none' not found"},
      {"ovrin://meetings/m%201", -32602, "meeting 'm%201' not found"},
      {"ovrin://meetings/none/transcript", -32602, "meeting 'none' not found"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(answer(read(2, c.uri)), error_reply(2, c.code, c.message));
  }
  // With this table dropped, the same read of m1 becomes a database failure, reported with the
  // internal error code and the driver text behind the load meeting prefix.
  m_db.drop_table("session_documents");
  EXPECT_EQ(answer(read(3, "ovrin://meetings/m1")),
            error_reply(3, -32603,
                        "load meeting failed: error returned from database: (code: 1) no such "
                        "table: session_documents"));
}

} // namespace
} // namespace ovrin::mcp
