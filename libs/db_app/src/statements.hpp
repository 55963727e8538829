#pragma once

// The statements of the meeting read queries: their fixed texts and the
// parameters bound in order. Every caller value becomes a "?" parameter.

#include "ovrin/db_app/meeting_id.hpp"
#include "ovrin/db_core/row.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ovrin::db_app::detail {

[[nodiscard]] db_core::Statement get_session_statement(const MeetingId &meeting_id);
// `search` is trimmed here; a blank one adds no filter. `limit` is capped at 500.
[[nodiscard]] db_core::Statement list_sessions_statement(std::optional<std::string_view> search,
                                                         std::optional<std::string_view> series_id,
                                                         std::uint32_t limit, std::uint32_t offset);
[[nodiscard]] db_core::Statement get_session_note_statement(const MeetingId &meeting_id);
[[nodiscard]] db_core::Statement list_session_documents_statement(const MeetingId &meeting_id);
[[nodiscard]] db_core::Statement list_session_participants_statement(const MeetingId &meeting_id);
[[nodiscard]] db_core::Statement list_session_action_items_statement(const MeetingId &meeting_id);
[[nodiscard]] db_core::Statement list_session_transcripts_statement(const MeetingId &meeting_id);

} // namespace ovrin::db_app::detail
