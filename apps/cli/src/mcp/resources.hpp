// The resources: the three templates, the paged list of meeting resources and
// reading meeting, transcript and series resources.
#pragma once

#include "mcp/resource_uri.hpp"
#include "mcp/session.hpp"

#include <optional>
#include <string>

namespace ovrin::mcp {

class OvrinMcpServer;

// resources/templates/list: the meeting, transcript and series templates.
[[nodiscard]] Reply list_resource_templates();

// resources/list: 20 meetings a page, newest first, from the decimal cursor
// (0 without one); nextCursor only when a further page exists. A cursor that
// is no unsigned 32-bit decimal number gives -32602.
[[nodiscard]] Reply list_resources(const OvrinMcpServer &server,
                                   const std::optional<std::string> &cursor);

// resources/read: one text item for the URI as the client sent it: a meeting
// as Markdown, a transcript page's text, or a series as a Markdown list of up
// to 100 meetings.
[[nodiscard]] Reply read_resource(const OvrinMcpServer &server, const std::string &uri);

} // namespace ovrin::mcp
