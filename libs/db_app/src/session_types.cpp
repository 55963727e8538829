/*
 * Gives read_record each row record as a list of column name and member pairs in declaration
 * order, so the first failing field reported is the first in that order. A result column must
 * carry each listed name exactly, or the reader fails with column-not-found. The transcript
 * visitor reads the same columns by hand instead. It keeps words_json as a view into the row and
 * hands it to the sink without a copy, yet it must report the same error that
 * read_session_transcript_row would.
 */
#include "ovrin/db_app/session_types.hpp"

#include "decode.hpp"

namespace ovrin::db_app {

using db_core::Error;
using db_core::Row;
using detail::Field;
using detail::read_record;

// The pair order here is the error order. A member added to SessionRow but not listed here is
// never read and keeps its default.
std::expected<SessionRow, Error> read_session_row(const Row &row) {
  using R = SessionRow;
  return read_record<R>(row, Field{"id", &R::id}, Field{"workspace_id", &R::workspace_id},
                        Field{"owner_user_id", &R::owner_user_id}, Field{"title", &R::title},
                        Field{"title_is_default", &R::title_is_default}, Field{"kind", &R::kind},
                        Field{"status", &R::status}, Field{"created_at", &R::created_at},
                        Field{"updated_at", &R::updated_at}, Field{"started_at", &R::started_at},
                        Field{"ended_at", &R::ended_at}, Field{"timezone", &R::timezone},
                        Field{"language", &R::language}, Field{"event_id", &R::event_id},
                        Field{"external_event_id", &R::external_event_id},
                        Field{"external_provider", &R::external_provider},
                        Field{"series_id", &R::series_id},
                        Field{"source_apps_json", &R::source_apps_json},
                        Field{"event_json", &R::event_json}, Field{"folder_path", &R::folder_path},
                        Field{"slug", &R::slug}, Field{"metadata_json", &R::metadata_json});
}

// Reads only the list columns; the list statement's result must name each of them.
std::expected<SessionListItem, Error> read_session_list_item(const Row &row) {
  using R = SessionListItem;
  return read_record<R>(row, Field{"id", &R::id}, Field{"title", &R::title},
                        Field{"title_is_default", &R::title_is_default}, Field{"kind", &R::kind},
                        Field{"status", &R::status}, Field{"created_at", &R::created_at},
                        Field{"updated_at", &R::updated_at}, Field{"started_at", &R::started_at},
                        Field{"ended_at", &R::ended_at}, Field{"series_id", &R::series_id});
}

// sort_order is read as an integer, so a TEXT value there fails even if it holds digits.
std::expected<SessionDocumentRow, Error> read_session_document_row(const Row &row) {
  using R = SessionDocumentRow;
  return read_record<R>(row, Field{"id", &R::id}, Field{"workspace_id", &R::workspace_id},
                        Field{"session_id", &R::session_id}, Field{"kind", &R::kind},
                        Field{"template_id", &R::template_id}, Field{"title", &R::title},
                        Field{"body_format", &R::body_format}, Field{"body", &R::body},
                        Field{"source_hash", &R::source_hash},
                        Field{"generation_metadata_json", &R::generation_metadata_json},
                        Field{"sort_order", &R::sort_order}, Field{"created_by", &R::created_by},
                        Field{"updated_by", &R::updated_by}, Field{"created_at", &R::created_at},
                        Field{"updated_at", &R::updated_at});
}

// completed_at is the only optional field here: NULL leaves it absent, while NULL due_at gives "".
std::expected<SessionActionItemRow, Error> read_session_action_item_row(const Row &row) {
  using R = SessionActionItemRow;
  return read_record<R>(
      row, Field{"id", &R::id}, Field{"workspace_id", &R::workspace_id},
      Field{"session_id", &R::session_id}, Field{"source_type", &R::source_type},
      Field{"source_id", &R::source_id}, Field{"source_order", &R::source_order},
      Field{"assignee_human_id", &R::assignee_human_id}, Field{"status", &R::status},
      Field{"text", &R::text}, Field{"body_json", &R::body_json}, Field{"due_at", &R::due_at},
      Field{"completed_at", &R::completed_at}, Field{"created_by", &R::created_by},
      Field{"updated_by", &R::updated_by}, Field{"metadata_json", &R::metadata_json},
      Field{"created_at", &R::created_at}, Field{"updated_at", &R::updated_at});
}

// words_json is copied and its UTF-8 checked here, which the visitor below avoids for large word
// text.
std::expected<SessionTranscriptRow, Error> read_session_transcript_row(const Row &row) {
  using R = SessionTranscriptRow;
  return read_record<R>(
      row, Field{"id", &R::id}, Field{"workspace_id", &R::workspace_id},
      Field{"owner_user_id", &R::owner_user_id}, Field{"session_id", &R::session_id},
      Field{"source", &R::source}, Field{"provider", &R::provider}, Field{"model", &R::model},
      Field{"language", &R::language}, Field{"started_at_ms", &R::started_at_ms},
      Field{"ended_at_ms", &R::ended_at_ms}, Field{"audio_attachment_id", &R::audio_attachment_id},
      Field{"memo", &R::memo}, Field{"words_json", &R::words_json},
      Field{"speaker_hints_json", &R::speaker_hints_json},
      Field{"metadata_json", &R::metadata_json}, Field{"created_at", &R::created_at},
      Field{"updated_at", &R::updated_at});
}

// The fields are read in the same order as read_session_transcript_row, in two chains split at
// words_json. Only the first chain's failure can be returned without first checking the word text.
std::optional<Error> visit_session_transcript_row(const Row &row, const TranscriptRowSink &sink) {
  using detail::read_field;
  // `out` is moved into the sink, and the sink receives words_json as the separate `words` view,
  // so out.words_json stays empty.
  SessionTranscriptRow out;
  std::string_view words;
  // Each && step runs only while no error is set, so the chain stops at the first failing field.
  std::optional<Error> error;
  (void)((!(error = read_field(row, "id", out.id)) &&
          !(error = read_field(row, "workspace_id", out.workspace_id)) &&
          !(error = read_field(row, "owner_user_id", out.owner_user_id)) &&
          !(error = read_field(row, "session_id", out.session_id)) &&
          !(error = read_field(row, "source", out.source)) &&
          !(error = read_field(row, "provider", out.provider)) &&
          !(error = read_field(row, "model", out.model)) &&
          !(error = read_field(row, "language", out.language)) &&
          !(error = read_field(row, "started_at_ms", out.started_at_ms)) &&
          !(error = read_field(row, "ended_at_ms", out.ended_at_ms)) &&
          !(error = read_field(row, "audio_attachment_id", out.audio_attachment_id)) &&
          !(error = read_field(row, "memo", out.memo)) &&
          !(error = detail::read_unchecked_text(row, "words_json", words))));
  // A failure up to and including words_json returns at once. No later field was read, so this is
  // already the error read_session_transcript_row would give.
  if (error) {
    return error;
  }
  (void)((!(error = read_field(row, "speaker_hints_json", out.speaker_hints_json)) &&
          !(error = read_field(row, "metadata_json", out.metadata_json)) &&
          !(error = read_field(row, "created_at", out.created_at)) &&
          !(error = read_field(row, "updated_at", out.updated_at))));
  // For example, when the word text is not UTF-8 and metadata_json holds an INTEGER, the
  // words_json UTF-8 error is returned and the sink is never called.
  if (error) {
    // The word text comes first in declaration order, so its error wins.
    if (auto words_error = detail::check_text_utf8("words_json", words)) {
      return words_error;
    }
    return error;
  }
  // When the sink answers proven, its own scan already established UTF-8, so the bytes are not
  // scanned twice. When it answers unchecked, the check runs only after the sink has seen the row,
  // so a failure here comes after the hand-over.
  if (sink(std::move(out), words) == WordsUtf8::unchecked) {
    return detail::check_text_utf8("words_json", words);
  }
  // Success means every field decoded and the word text is UTF-8, either proven by the sink or
  // checked above.
  return std::nullopt;
}

std::expected<SessionParticipantRow, Error> read_session_participant_row(const Row &row) {
  using R = SessionParticipantRow;
  // display_name through organization_name are read like any other column; the record has no
  // knowledge of where the query took them from.
  return read_record<R>(
      row, Field{"id", &R::id}, Field{"workspace_id", &R::workspace_id},
      Field{"owner_user_id", &R::owner_user_id}, Field{"session_id", &R::session_id},
      Field{"human_id", &R::human_id}, Field{"display_name", &R::display_name},
      Field{"email", &R::email}, Field{"role", &R::role}, Field{"source", &R::source},
      Field{"job_title", &R::job_title}, Field{"organization_id", &R::organization_id},
      Field{"organization_name", &R::organization_name}, Field{"metadata_json", &R::metadata_json},
      Field{"created_at", &R::created_at}, Field{"updated_at", &R::updated_at});
}

} // namespace ovrin::db_app
