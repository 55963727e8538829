/*
 * Runs each meeting query on the pool: the statement comes from its detail builder, and each row
 * is decoded by the matching reader. Single-row lookups use fetch_optional and lists use
 * fetch_all. The transcript visit instead submits the statement with two callbacks: a row callback
 * that hands each row to the caller's sink and counts it, and a completion callback that reports
 * the count or the error. The future form of the visit wraps the callback form in a promise and
 * passes on the promise's stop flag.
 */
#include "ovrin/db_app/session_ops.hpp"

#include "statements.hpp"

#include <memory>

namespace ovrin::db_app {

DbFuture<std::optional<SessionRow>> get_session(const db_core::Pool &pool,
                                                const MeetingId &meeting_id) {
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
                                                             const MeetingId &meeting_id) {
  return pool.fetch_optional(detail::get_session_note_statement(meeting_id),
                             &read_session_document_row);
}

DbFuture<std::vector<SessionDocumentRow>> list_session_documents(const db_core::Pool &pool,
                                                                 const MeetingId &meeting_id) {
  return pool.fetch_all(detail::list_session_documents_statement(meeting_id),
                        &read_session_document_row);
}

DbFuture<std::vector<SessionParticipantRow>>
list_session_participants(const db_core::Pool &pool, const MeetingId &meeting_id) {
  return pool.fetch_all(detail::list_session_participants_statement(meeting_id),
                        &read_session_participant_row);
}

DbFuture<std::vector<SessionActionItemRow>> list_session_action_items(const db_core::Pool &pool,
                                                                      const MeetingId &meeting_id) {
  return pool.fetch_all(detail::list_session_action_items_statement(meeting_id),
                        &read_session_action_item_row);
}

DbFuture<std::vector<SessionTranscriptRow>> list_session_transcripts(const db_core::Pool &pool,
                                                                     const MeetingId &meeting_id) {
  return pool.fetch_all(detail::list_session_transcripts_statement(meeting_id),
                        &read_session_transcript_row);
}

void visit_session_transcripts(const db_core::Pool &pool, const MeetingId &meeting_id,
                               TranscriptRowSink sink, TranscriptVisitDone done,
                               db_core::StopFlag stop) {
  // The count is shared by both callbacks: the row callback increments it and the completion
  // callback reads it. Shared ownership keeps it alive as long as either callback exists.
  auto count = std::make_shared<std::size_t>(0);
  pool.submit(
      detail::list_session_transcripts_statement(meeting_id), 0,
      [count, sink = std::move(sink)](db_core::Row &&row) -> std::optional<db_core::Error> {
        // A field decode error or a UTF-8 error of the word text ends the row here, and the row is
        // not counted.
        if (auto error = visit_session_transcript_row(row, sink)) {
          return error;
        }
        ++*count;
        return std::nullopt;
      },
      [count, done = std::move(done)](std::optional<db_core::Error> error) {
        // On failure the rows counted so far are discarded; done gets only the error.
        if (error) {
          done(std::unexpected(std::move(*error)));
        } else {
          done(*count);
        }
      },
      std::move(stop));
}

DbFuture<std::size_t> visit_session_transcripts(const db_core::Pool &pool,
                                                const MeetingId &meeting_id,
                                                TranscriptRowSink sink) {
  // The future is taken before the visit starts, because done may fill the promise on whichever
  // thread ends the visit.
  db_core::Promise<std::expected<std::size_t, db_core::Error>> promise;
  auto future = promise.get_future();
  // The promise's stop flag becomes the visit's stop argument, which is what lets dropping the
  // returned future stop the statement.
  visit_session_transcripts(
      pool, meeting_id, std::move(sink),
      [promise](std::expected<std::size_t, db_core::Error> result) {
        promise.set_value(std::move(result));
      },
      promise.stop_flag());
  return future;
}

} // namespace ovrin::db_app
