#include "ovrin/db_app/session_ops.hpp"

#include "statements.hpp"

namespace ovrin::db_app {

DbFuture<std::optional<SessionRow>> get_session(const db_core::Pool &pool,
                                                std::string_view meeting_id) {
  return pool.fetch_optional(detail::get_session_statement(meeting_id), &read_session_row);
}

DbFuture<std::vector<SessionListItem>> list_sessions(const db_core::Pool &pool,
                                                     std::optional<std::string_view> search,
                                                     std::optional<std::string_view> series_id,
                                                     std::uint32_t limit, std::uint32_t offset) {
  return pool.fetch_all(detail::list_sessions_statement(search, series_id, limit, offset),
                        &read_session_list_item);
}

DbFuture<std::optional<SessionDocumentRow>> get_session_note(const db_core::Pool &pool,
                                                             std::string_view meeting_id) {
  return pool.fetch_optional(detail::get_session_note_statement(meeting_id),
                             &read_session_document_row);
}

DbFuture<std::vector<SessionDocumentRow>> list_session_documents(const db_core::Pool &pool,
                                                                 std::string_view meeting_id) {
  return pool.fetch_all(detail::list_session_documents_statement(meeting_id),
                        &read_session_document_row);
}

DbFuture<std::vector<SessionParticipantRow>>
list_session_participants(const db_core::Pool &pool, std::string_view meeting_id) {
  return pool.fetch_all(detail::list_session_participants_statement(meeting_id),
                        &read_session_participant_row);
}

DbFuture<std::vector<SessionActionItemRow>> list_session_action_items(const db_core::Pool &pool,
                                                                      std::string_view meeting_id) {
  return pool.fetch_all(detail::list_session_action_items_statement(meeting_id),
                        &read_session_action_item_row);
}

DbFuture<std::vector<SessionTranscriptRow>> list_session_transcripts(const db_core::Pool &pool,
                                                                     std::string_view meeting_id) {
  return pool.fetch_all(detail::list_session_transcripts_statement(meeting_id),
                        &read_session_transcript_row);
}

} // namespace ovrin::db_app
