#include "ovrin/agent_access/meeting_load.hpp"

#include "ovrin/db_app/session_ops.hpp"
#include "ovrin/db_core/future.hpp"

#include <tuple>
#include <type_traits>

namespace ovrin::agent_access {

namespace {

Meeting assemble(db_app::SessionRow session, std::optional<db_app::SessionDocumentRow> note,
                 std::vector<db_app::SessionDocumentRow> documents,
                 std::vector<db_app::SessionParticipantRow> participants,
                 std::vector<db_app::SessionActionItemRow> action_items) {
  Meeting meeting;
  meeting.id = std::move(session.id);
  meeting.title = std::move(session.title);
  meeting.title_is_default = session.title_is_default;
  meeting.kind = std::move(session.kind);
  meeting.status = std::move(session.status);
  meeting.created_at = std::move(session.created_at);
  meeting.updated_at = std::move(session.updated_at);
  meeting.started_at = std::move(session.started_at);
  meeting.ended_at = std::move(session.ended_at);
  meeting.timezone = std::move(session.timezone);
  meeting.language = std::move(session.language);
  meeting.series_id = std::move(session.series_id);
  if (note) {
    meeting.note = Document::from(std::move(*note));
  }
  for (auto &document : documents) {
    if (document.kind == "summary") {
      meeting.summaries.push_back(Document::from(std::move(document)));
    }
  }
  meeting.participants.reserve(participants.size());
  for (auto &participant : participants) {
    meeting.participants.push_back(Participant::from(std::move(participant)));
  }
  meeting.action_items.reserve(action_items.size());
  for (auto &item : action_items) {
    meeting.action_items.push_back(ActionItem::from(std::move(item)));
  }
  return meeting;
}

std::vector<Transcript> to_transcripts(std::vector<db_app::SessionTranscriptRow> rows) {
  std::vector<Transcript> transcripts;
  transcripts.reserve(rows.size());
  for (auto &row : rows) {
    transcripts.push_back(Transcript::from(std::move(row)));
  }
  return transcripts;
}

// Every statement holds a copy of the id it binds. An id this long names no
// meeting in practice, and reading the session alone first keeps a missing
// one at a single copy instead of one per statement.
constexpr std::size_t k_long_meeting_id = 64 * 1024;

std::expected<Meeting, Error> get_long_id_meeting(const db_core::Db &db, std::string_view id) {
  auto session = db_app::get_session(db.pool, id).get();
  if (!session) {
    return std::unexpected(Error::load_meeting(std::move(session.error())));
  }
  if (!*session) {
    return std::unexpected(Error::meeting_not_found(id));
  }
  auto joined = db_core::try_join(db_app::get_session_note(db.pool, id),
                                  db_app::list_session_documents(db.pool, id),
                                  db_app::list_session_participants(db.pool, id),
                                  db_app::list_session_action_items(db.pool, id));
  if (!joined) {
    return std::unexpected(Error::load_meeting(std::move(joined.error())));
  }
  auto &[note, documents, participants, action_items] = *joined;
  return assemble(std::move(**session), std::move(note), std::move(documents),
                  std::move(participants), std::move(action_items));
}

} // namespace

std::expected<Meeting, Error> get_meeting(const db_core::Db &db, const GetMeetingInput &input) {
  const auto &id = input.meeting_id;
  if (id.size() > k_long_meeting_id) {
    return get_long_id_meeting(db, id);
  }
  auto joined = db_core::try_join(
      db_app::get_session(db.pool, id), db_app::get_session_note(db.pool, id),
      db_app::list_session_documents(db.pool, id), db_app::list_session_participants(db.pool, id),
      db_app::list_session_action_items(db.pool, id));
  if (!joined) {
    return std::unexpected(Error::load_meeting(std::move(joined.error())));
  }
  static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(*joined)>> == k_meeting_reads);
  auto &[session, note, documents, participants, action_items] = *joined;
  if (!session) {
    return std::unexpected(Error::meeting_not_found(id));
  }
  return assemble(std::move(*session), std::move(note), std::move(documents),
                  std::move(participants), std::move(action_items));
}

std::expected<std::vector<Transcript>, Error> load_transcripts(const db_core::Db &db,
                                                               std::string_view meeting_id) {
  auto rows = db_app::list_session_transcripts(db.pool, meeting_id).get();
  if (!rows) {
    return std::unexpected(Error::load_transcript(std::move(rows.error())));
  }
  return to_transcripts(std::move(*rows));
}

std::expected<MeetingExport, Error> get_meeting_export(const db_core::Db &db,
                                                       std::string meeting_id) {
  // The transcript read starts first and runs while the meeting load waits for
  // its own five reads; a failing meeting load abandons it.
  auto transcript_rows = db_app::list_session_transcripts(db.pool, meeting_id);
  auto meeting = get_meeting(db, GetMeetingInput{meeting_id});
  if (!meeting) {
    return std::unexpected(std::move(meeting.error()));
  }
  auto rows = transcript_rows.get();
  if (!rows) {
    return std::unexpected(Error::load_transcript(std::move(rows.error())));
  }
  return MeetingExport{std::move(*meeting), to_transcripts(std::move(*rows))};
}

} // namespace ovrin::agent_access
