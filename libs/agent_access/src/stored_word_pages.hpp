#pragma once

#include "ovrin/agent_access/records.hpp"
#include "ovrin/db_app/session_types.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ovrin::agent_access::detail {

// The page that transcript_page gives for the rows converted by
// Transcript::from, built without the values of the words outside the page.
// `limit` must be clamped already.
[[nodiscard]] TranscriptPage page_from_rows(std::string_view meeting_id,
                                            const std::vector<db_app::SessionTranscriptRow> &rows,
                                            std::uint32_t offset, std::uint32_t limit);

} // namespace ovrin::agent_access::detail
