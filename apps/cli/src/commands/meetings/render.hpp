#pragma once

#include "ovrin/agent_access/records.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ovrin::commands::meetings {

// The meetings as a table of DATE (24 characters), TITLE (the longest stored
// title, kept within 5 to 48 characters) and ID, lines joined by line feeds
// without a final one; "No meetings found." for an empty list. Widths count
// characters. An empty started_at shows created_at, an empty title "Untitled".
[[nodiscard]] std::string render_list(const std::vector<agent_access::MeetingListItem> &meetings);

// The documents with a non-blank body as "## {title}\n\n{body}" sections
// (title and body trimmed, a blank title reads "Summary"), separated by one
// blank line; the empty string when none has a body.
[[nodiscard]] std::string render_documents(const std::vector<agent_access::Document> &documents);

// `text` cut to at most `max` characters (at least 1): a longer text keeps its
// first max-1 characters and gets "…".
[[nodiscard]] std::string truncate(std::string_view text, std::size_t max);

} // namespace ovrin::commands::meetings
