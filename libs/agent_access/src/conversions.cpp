/*
 * Turns the session rows read from the database into the agent-facing records, moving each string
 * out of the row rather than copying it. A transcript's stored word and speaker-hint JSON texts
 * become element lists, and its readable text is made from the words.
 */
#include "ovrin/agent_access/records.hpp"
#include "ovrin/db_app/session_types.hpp"

#include "words.hpp"

namespace ovrin::agent_access {

ActionItem ActionItem::from(db_app::SessionActionItemRow row) {
  return ActionItem{std::move(row.id),     std::move(row.assignee_human_id),
                    std::move(row.status), std::move(row.text),
                    std::move(row.due_at), std::move(row.completed_at)};
}

Participant Participant::from(db_app::SessionParticipantRow row) {
  return Participant{std::move(row.human_id),
                     std::move(row.display_name),
                     std::move(row.email),
                     std::move(row.role),
                     std::move(row.job_title),
                     std::move(row.organization_id),
                     std::move(row.organization_name)};
}

Transcript Transcript::from(db_app::SessionTranscriptRow row) {
  Transcript out;
  out.id = std::move(row.id);
  out.source = std::move(row.source);
  out.provider = std::move(row.provider);
  out.model = std::move(row.model);
  out.language = std::move(row.language);
  out.started_at_ms = row.started_at_ms;
  out.ended_at_ms = row.ended_at_ms;
  out.memo = std::move(row.memo);
  out.words = detail::json_array_elements(row.words_json);
  out.speaker_hints = detail::json_array_elements(row.speaker_hints_json);
  // This must come after the words are assigned, because the readable text is built from the
  // parsed word list and not from the row's JSON text.
  out.text = detail::words_text(out.words);
  return out;
}

} // namespace ovrin::agent_access
