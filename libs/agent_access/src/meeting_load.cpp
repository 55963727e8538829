/*
 * Loads one meeting with its note, summaries, participants and action items, and separately its
 * transcripts. MeetingLoad starts five reads when it is constructed and is polled until their join
 * completes. poll maps a read failure to a load-meeting error and a missing session row to not
 * found, and otherwise assembles the Meeting. get_meeting waits on a single load.
 * get_meeting_export joins a load with the transcript read so both run together, with a transcript
 * failure mapped to a load-transcript error.
 */
#include "ovrin/agent_access/meeting_load.hpp"

#include "meeting_load_member.hpp"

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
  // The note is optional; without one, meeting.note stays empty.
  if (note) {
    meeting.note = Document::from(std::move(*note));
  }
  for (auto &document : documents) {
    // Only documents of kind "summary" become summaries; documents of any other kind are dropped.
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

} // namespace

namespace detail {

MeetingLoad::MeetingLoad(const db_core::Pool &pool, db_app::MeetingId id)
    : m_id(std::move(id)),
      m_reads(db_app::get_session(pool, m_id), db_app::get_session_note(pool, m_id),
              db_app::list_session_documents(pool, m_id),
              db_app::list_session_participants(pool, m_id),
              db_app::list_session_action_items(pool, m_id)) {}

std::optional<std::expected<Meeting, Error>> MeetingLoad::poll() {
  auto reads = m_reads.poll();
  // Still pending; the caller polls again after the signal passed to notify fires.
  if (!reads) {
    return std::nullopt;
  }
  // A failure in any read ends the load, even when the session row itself was read.
  if (!*reads) {
    return std::unexpected(Error::load_meeting(std::move(reads->error())));
  }
  // Keeps the structured binding below in step with the number of reads.
  static_assert(std::tuple_size_v<Reads::Values> == k_meeting_reads);
  auto &[session, note, documents, participants, action_items] = **reads;
  // Not found is decided only after all five reads have succeeded.
  if (!session) {
    return std::unexpected(Error::meeting_not_found(*m_id.text()));
  }
  return assemble(std::move(*session), std::move(note), std::move(documents),
                  std::move(participants), std::move(action_items));
}

} // namespace detail

std::expected<Meeting, Error> get_meeting(const db_core::Db &db, const GetMeetingInput &input) {
  detail::MeetingLoad load(db.pool, input.meeting_id);
  // wait_for blocks until poll yields a result.
  return db_core::wait_for(load);
}

std::expected<std::vector<Transcript>, Error> load_transcripts(const db_core::Db &db,
                                                               std::string_view meeting_id) {
  // .get() blocks until the transcript read finishes.
  auto rows = db_app::list_session_transcripts(db.pool, meeting_id).get();
  if (!rows) {
    return std::unexpected(Error::load_transcript(std::move(rows.error())));
  }
  return to_transcripts(std::move(*rows));
}

std::expected<MeetingExport, Error> get_meeting_export(const db_core::Db &db,
                                                       std::string meeting_id) {
  // Both loads bind one copy of the id; the first failure seen among them
  // ends the export and stops the other. The meeting load begins and is
  // looked at first, so that of two failures that are there together its
  // own is reported.
  const db_app::MeetingId id(meeting_id);
  detail::MeetingLoad load(db.pool, id);
  // ConvertError maps the transcript read's error to Error::load_transcript, so both members of
  // the join fail with the same Error type.
  auto joined = db_core::try_join(
      std::move(load), db_core::ConvertError(db_app::list_session_transcripts(db.pool, id),
                                             &Error::load_transcript));
  if (!joined) {
    return std::unexpected(std::move(joined.error()));
  }
  auto &[meeting, rows] = *joined;
  // Transcript rows are converted only after both loads have succeeded.
  return MeetingExport{std::move(meeting), to_transcripts(std::move(rows))};
}

} // namespace ovrin::agent_access
