/*
 * Answers the resource methods. read_resource parses the URI and dispatches on its variant to
 * read_meeting, read_transcript or read_series. Each of these queries the server's database
 * through agent_access and wraps the resulting text in a single contents item; query failures
 * become command_error replies. Before titles are shown, both the meeting list and the series
 * listing pass through without_automatic_titles.
 */
#include "mcp/resources.hpp"

#include "mcp/server.hpp"
#include "mcp/tools.hpp"
#include "ovrin/agent_access/meeting_list.hpp"
#include "ovrin/agent_access/meeting_load.hpp"
#include "ovrin/agent_access/stored_transcript_page.hpp"
#include "ovrin/text/whitespace.hpp"

#include <fmt/format.h>

namespace ovrin::mcp {

namespace {

using OJson = nlohmann::ordered_json;
using agent_access::MeetingListItem;

// Page size of resources/list, which also fixes the step between cursors.
constexpr std::uint32_t k_resource_page = 20;
// Cap on meetings listed in one series resource.
constexpr std::uint32_t k_series_limit = 100;

OJson resource_template(const char *uri_template, const char *name, const char *description,
                        const char *mime_type) {
  OJson t;
  t["uriTemplate"] = uri_template;
  t["name"] = name;
  t["description"] = description;
  t["mimeType"] = mime_type;
  return t;
}

OJson listed_resource(const MeetingListItem &item) {
  OJson r;
  r["uri"] = fmt::format("ovrin://meetings/{}", item.id);
  // Titles that text::is_blank finds blank are shown as "Untitled meeting".
  r["name"] = text::is_blank(item.title) ? std::string("Untitled meeting") : item.title;
  r["description"] = "Ovrin meeting context";
  r["mimeType"] = "text/markdown";
  return r;
}

// The single content item echoes the uri exactly as the client sent it.
Reply text_contents(const std::string &uri, const char *mime_type, std::string text) {
  OJson item;
  item["uri"] = uri;
  item["mimeType"] = mime_type;
  item["text"] = std::move(text);
  return OJson{{"contents", OJson::array({std::move(item)})}};
}

std::string series_line(const MeetingListItem &item) {
  // started_at falls back to created_at when empty. The title check uses empty, not is_blank, so a
  // whitespace-only title is shown as it is.
  const std::string &date = item.started_at.empty() ? item.created_at : item.started_at;
  const std::string &title = item.title.empty() ? std::string("Untitled") : item.title;
  return fmt::format("- {} \u2014 [{}](ovrin://meetings/{})", date, title, item.id);
}

Reply read_meeting(const OvrinMcpServer &server, const std::string &uri, ResourceUri::Meeting &r) {
  // The id is moved out of the parsed address; r no longer holds it afterwards.
  auto meeting = agent_access::get_meeting(server.db(),
                                           agent_access::GetMeetingInput{std::move(r.meeting_id)});
  if (!meeting) {
    return std::unexpected(command_error(meeting.error()));
  }
  // The automatic title is blanked before rendering, so the Markdown never shows it.
  const auto blanked = agent_access::Meeting::without_automatic_title(std::move(*meeting));
  return text_contents(uri, "text/markdown", blanked.to_markdown());
}

Reply read_transcript(const OvrinMcpServer &server, const std::string &uri,
                      ResourceUri::Transcript &r) {
  // Only the page's text is returned, so its words are never parsed.
  auto page = agent_access::get_stored_transcript_page(
      server.db(),
      agent_access::GetMeetingTranscriptInput{std::move(r.meeting_id), r.offset, r.limit});
  if (!page) {
    return std::unexpected(command_error(page.error()));
  }
  return text_contents(uri, "text/plain", std::move(page->text));
}

Reply read_series(const OvrinMcpServer &server, const std::string &uri, ResourceUri::Series &r) {
  auto page = agent_access::list_meetings(
      server.db(),
      agent_access::ListMeetingsInput{std::nullopt, std::move(r.series_id), k_series_limit, 0});
  if (!page) {
    return std::unexpected(command_error(page.error()));
  }
  std::string text;
  for (const auto &item : without_automatic_titles(std::move(*page)).meetings) {
    // Lines are joined with newlines and have no trailing one. A series with no meetings gives
    // empty text.
    if (!text.empty()) {
      text += '\n';
    }
    text += series_line(item);
  }
  return text_contents(uri, "text/markdown", std::move(text));
}

} // namespace

Reply list_resource_templates() {
  return OJson{
      {"resourceTemplates",
       OJson::array({
           resource_template("ovrin://meetings/{meeting_id}", "Ovrin meeting",
                             "Meeting metadata, note, summaries, people, and action items",
                             "text/markdown"),
           resource_template("ovrin://meetings/{meeting_id}/transcript{?offset,limit}",
                             "Ovrin meeting transcript",
                             "A bounded page of meeting transcript text", "text/plain"),
           resource_template("ovrin://series/{series_id}", "Ovrin meeting series",
                             "Recurring meeting history", "text/markdown"),
       })},
  };
}

Reply list_resources(const OvrinMcpServer &server, const std::optional<std::string> &cursor) {
  std::uint32_t offset = 0;
  // A cursor of "abc" or "-1" gives -32602, while "+20" is read as 20.
  if (cursor) {
    const auto parsed = parse_decimal_u32(*cursor);
    if (!parsed) {
      return std::unexpected(bad_resource_cursor());
    }
    offset = *parsed;
  }
  auto page = agent_access::list_meetings(
      server.db(),
      agent_access::ListMeetingsInput{std::nullopt, std::nullopt, k_resource_page, offset});
  if (!page) {
    return std::unexpected(command_error(page.error()));
  }
  const auto blanked = without_automatic_titles(std::move(*page));
  OJson resources = OJson::array();
  for (const auto &item : blanked.meetings) {
    resources.push_back(listed_resource(item));
  }
  OJson result = OJson::object();
  // nextCursor is the decimal text of the next offset, which the client sends back as its cursor.
  if (blanked.pagination.next_offset) {
    result["nextCursor"] = std::to_string(*blanked.pagination.next_offset);
  }
  result["resources"] = std::move(resources);
  return result;
}

Reply read_resource(const OvrinMcpServer &server, const std::string &uri) {
  // The ids are moved out of the parsed address into the inputs.
  auto parsed = parse_resource_uri(uri);
  if (!parsed) {
    return std::unexpected(parsed.error());
  }
  // The variant is visited by mutable reference so that each reader can move its id out.
  return std::visit(
      [&](auto &r) -> Reply {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, ResourceUri::Meeting>) {
          return read_meeting(server, uri, r);
        } else if constexpr (std::is_same_v<T, ResourceUri::Transcript>) {
          return read_transcript(server, uri, r);
        } else {
          return read_series(server, uri, r);
        }
      },
      parsed->value);
}

} // namespace ovrin::mcp
