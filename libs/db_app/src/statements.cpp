/*
 * Builds the SQL text and the ordered bind parameters for the meeting read queries: one session by
 * id, a filtered and paged session list, and a meeting's note, documents, participants, action
 * items and transcripts. Each child query starts from a fixed SELECT head that joins its table to
 * sessions. by_meeting then appends a WHERE and ORDER BY tail and pushes the meeting id once for
 * each "?" in that tail. list_sessions_statement instead grows its SQL and its parameters side by
 * side, so every "?" it appends is matched by the next parameter in order.
 */
#include "statements.hpp"

#include "ovrin/db_app/session_ops.hpp"
#include "ovrin/text/whitespace.hpp"

#include <algorithm>
#include <string>

namespace ovrin::db_app::detail {

namespace {

using db_core::Statement;

// The 22 columns follow the same order as the SessionRow fields the tests compare against, from id
// to metadata_json. The head has no WHERE, so each tail must supply it.
constexpr std::string_view k_session_head = R"(
    SELECT id, workspace_id, owner_user_id, title, title_is_default, kind, status, created_at,
           updated_at, started_at, ended_at, timezone, language, event_id, external_event_id,
           external_provider, series_id, source_apps_json, event_json, folder_path, slug,
           metadata_json
    FROM sessions
)";

constexpr std::string_view k_list_head = R"(
    SELECT id, title, title_is_default, kind, status, created_at, updated_at, started_at,
           ended_at, series_id
    FROM sessions
)";

// The inner join on a live session hides a document whose meeting is soft-deleted or absent, even
// when the document row itself is live. Both tables have id and deleted_at, so every tail has to
// qualify its columns with "document.".
constexpr std::string_view k_document_head = R"(
    SELECT document.id, document.workspace_id, document.session_id, document.kind,
           document.template_id, document.title, document.body_format, document.body,
           document.source_hash, document.generation_metadata_json, document.sort_order,
           document.created_by, document.updated_by, document.created_at, document.updated_at
    FROM session_documents AS document
    JOIN sessions AS session ON session.id = document.session_id AND session.deleted_at IS NULL
)";

// Name and email come from the linked person when that person is live and the value is not empty.
// NULLIF turns '' into NULL, so COALESCE falls back to the participant's own copy. The LEFT JOINs
// keep participants with no live person, and their job title and organization fields become ''.
// Example: a person with name '' and a deleted organization gives the participant's own name, that
// organization's id, and an empty organization name.
constexpr std::string_view k_participant_head = R"(
    SELECT participant.id, participant.workspace_id, participant.owner_user_id,
           participant.session_id, participant.human_id,
           COALESCE(NULLIF(human.name, ''), participant.display_name) AS display_name,
           COALESCE(NULLIF(human.email, ''), participant.email) AS email,
           participant.role, participant.source, COALESCE(human.job_title, '') AS job_title,
           COALESCE(human.organization_id, '') AS organization_id,
           COALESCE(organization.name, '') AS organization_name, participant.metadata_json,
           participant.created_at, participant.updated_at
    FROM session_participants AS participant
    JOIN sessions AS session ON session.id = participant.session_id AND session.deleted_at IS NULL
    LEFT JOIN humans AS human ON human.id = participant.human_id AND human.deleted_at IS NULL
    LEFT JOIN organizations AS organization
      ON organization.id = human.organization_id AND organization.deleted_at IS NULL
)";

constexpr std::string_view k_action_item_head = R"(
    SELECT action_item.id, action_item.workspace_id, action_item.session_id,
           action_item.source_type, action_item.source_id, action_item.source_order,
           action_item.assignee_human_id, action_item.status, action_item.text,
           action_item.body_json, action_item.due_at, action_item.completed_at,
           action_item.created_by, action_item.updated_by, action_item.metadata_json,
           action_item.created_at, action_item.updated_at
    FROM action_items AS action_item
    JOIN sessions AS session ON session.id = action_item.session_id AND session.deleted_at IS NULL
)";

constexpr std::string_view k_transcript_head = R"(
    SELECT transcript.id, transcript.workspace_id, transcript.owner_user_id,
           transcript.session_id, transcript.source, transcript.provider, transcript.model,
           transcript.language, transcript.started_at_ms, transcript.ended_at_ms,
           transcript.audio_attachment_id, transcript.memo, transcript.words_json,
           transcript.speaker_hints_json, transcript.metadata_json, transcript.created_at,
           transcript.updated_at
    FROM transcripts AS transcript
    JOIN sessions AS session ON session.id = transcript.session_id AND session.deleted_at IS NULL
)";

// A statement over one meeting id: head, then the WHERE and ORDER BY tail,
// whose "?" marks all bind the one shared copy of the id.
Statement by_meeting(std::string_view head, std::string_view tail, const MeetingId &meeting_id,
                     std::size_t times = 1) {
  Statement statement{std::string(head).append(tail), {}};
  // `times` must equal the number of "?" marks in the tail; the note query passes 2 because its
  // tail names the id twice.
  for (std::size_t i = 0; i < times; ++i) {
    statement.params.emplace_back(meeting_id.text());
  }
  return statement;
}

} // namespace

Statement get_session_statement(const MeetingId &meeting_id) {
  return by_meeting(k_session_head, " WHERE id = ? AND deleted_at IS NULL LIMIT 1", meeting_id);
}

Statement list_sessions_statement(std::optional<std::string_view> search,
                                  std::optional<std::string_view> series_id, std::uint32_t limit,
                                  std::uint32_t offset) {
  Statement statement{std::string(k_list_head), {}};
  std::string &sql = statement.sql;
  sql += " WHERE deleted_at IS NULL";
  if (search) {
    const std::string_view trimmed = text::trim(*search);
    if (!trimmed.empty()) {
      // instr finds a literal substring, so % and _ in the search are not wildcards. SQLite's
      // lower() folds only ASCII letters, so É and é stay distinct. A NULL title makes the first
      // instr NULL, which leaves the id test to decide. The trimmed text is pushed twice, once for
      // each mark.
      sql += " AND (instr(lower(title), lower(?";
      statement.params.emplace_back(std::string(trimmed));
      sql += ")) > 0 OR instr(lower(id), lower(?";
      statement.params.emplace_back(std::string(trimmed));
      sql += ")) > 0)";
    }
  }
  if (series_id) {
    // The comparison is exact: an empty series id matches rows whose series_id is '' but not NULL
    // ones, and a leading space is kept.
    sql += " AND series_id = ?";
    statement.params.emplace_back(std::string(*series_id));
  }
  // NULLIF turns an empty started_at into NULL, so COALESCE uses created_at instead. A row with
  // both values NULL has a NULL key, which SQLite places last in DESC order. Ties go to created_at
  // and then to id, both descending.
  sql += " ORDER BY COALESCE(NULLIF(started_at, ''), created_at) DESC, created_at DESC, id DESC";
  sql += " LIMIT ?";
  // Both values are bound as int64, so even the largest uint32 offset stays a positive number; a
  // requested limit of 1000 becomes k_max_list_limit.
  statement.params.emplace_back(std::int64_t{std::min(limit, k_max_list_limit)});
  sql += " OFFSET ?";
  statement.params.emplace_back(std::int64_t{offset});
  return statement;
}

Statement get_session_note_statement(const MeetingId &meeting_id) {
  // kind must equal 'note' exactly. The id is bound twice: first to select the meeting's notes,
  // then to put the note whose own id equals the meeting id ahead of all others. After it the
  // oldest note wins, and equal times go to the smaller id.
  return by_meeting(k_document_head,
                    " WHERE document.session_id = ? AND document.kind = 'note' AND "
                    "document.deleted_at IS NULL\n"
                    "          ORDER BY CASE WHEN document.id = ? THEN 0 ELSE 1 END, "
                    "document.created_at, document.id LIMIT 1",
                    meeting_id, 2);
}

Statement list_session_documents_statement(const MeetingId &meeting_id) {
  // Ascending order puts a NULL sort_order first, because SQLite sorts NULL before any value.
  return by_meeting(k_document_head,
                    " WHERE document.session_id = ? AND document.deleted_at IS NULL\n"
                    "          ORDER BY document.sort_order, document.created_at, document.id",
                    meeting_id);
}

Statement list_session_participants_statement(const MeetingId &meeting_id) {
  // A NULL source is also dropped, since NULL <> 'excluded' gives NULL rather than true.
  return by_meeting(k_participant_head,
                    " WHERE participant.session_id = ? AND participant.deleted_at IS NULL AND "
                    "participant.source <> 'excluded'\n"
                    "          ORDER BY participant.created_at, participant.id",
                    meeting_id);
}

Statement list_session_action_items_statement(const MeetingId &meeting_id) {
  return by_meeting(
      k_action_item_head,
      " WHERE action_item.session_id = ? AND action_item.deleted_at IS NULL\n"
      "          ORDER BY action_item.source_order, action_item.created_at, action_item.id",
      meeting_id);
}

Statement list_session_transcripts_statement(const MeetingId &meeting_id) {
  return by_meeting(
      k_transcript_head,
      " WHERE transcript.session_id = ? AND transcript.deleted_at IS NULL\n"
      "          ORDER BY transcript.started_at_ms, transcript.created_at, transcript.id",
      meeting_id);
}

} // namespace ovrin::db_app::detail
