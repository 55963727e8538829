#pragma once

// The read queries on the meeting tables: the only statements the system runs
// against the desktop application's data. Each function starts its statement
// at once on one pooled connection and returns its future; a failure is the
// driver's error unchanged (SQLite's prepare or step error, a row decoding
// error, or the pool's time-out), and a list function then gives no partial
// list. Every caller value is bound as a parameter. Only live rows (deleted_at
// IS NULL) of live meetings are read. Safe to call from any thread.

#include "ovrin/db_app/meeting_id.hpp"
#include "ovrin/db_app/session_types.hpp"
#include "ovrin/db_core/error.hpp"
#include "ovrin/db_core/future.hpp"
#include "ovrin/db_core/pool.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace ovrin::db_app {

template <typename T> using DbFuture = db_core::Future<std::expected<T, db_core::Error>>;

// The most rows `list_sessions` ever asks for.
inline constexpr std::uint32_t k_max_list_limit = 500;

// The live meeting with exactly this id, or absent.
[[nodiscard]] DbFuture<std::optional<SessionRow>> get_session(const db_core::Pool &pool,
                                                              const MeetingId &meeting_id);

// Live meetings, newest first (by started_at, or created_at where started_at is
// NULL or empty; then created_at, then id, all descending). `search`, trimmed
// of Unicode white space, filters by a substring of title or id with ASCII
// letters folded; a blank search adds no filter. `series_id`, when given (also
// empty), must equal series_id exactly. At most min(limit, 500) rows after
// skipping `offset`.
[[nodiscard]] DbFuture<std::vector<SessionListItem>>
list_sessions(const db_core::Pool &pool, std::optional<std::string_view> search,
              std::optional<std::string_view> series_id, std::uint32_t limit, std::uint32_t offset);

// The meeting's note: among its live documents of kind 'note' the one whose id
// equals the meeting id, else the oldest (then the smallest id); or absent.
[[nodiscard]] DbFuture<std::optional<SessionDocumentRow>>
get_session_note(const db_core::Pool &pool, const MeetingId &meeting_id);

// Every live document of the meeting, by sort_order, created_at, id.
[[nodiscard]] DbFuture<std::vector<SessionDocumentRow>>
list_session_documents(const db_core::Pool &pool, const MeetingId &meeting_id);

// The meeting's live participants other than source 'excluded' (or NULL), by
// created_at, id; name, email, job title and organisation come from the linked
// live person and organisation where present.
[[nodiscard]] DbFuture<std::vector<SessionParticipantRow>>
list_session_participants(const db_core::Pool &pool, const MeetingId &meeting_id);

// Every live action item of the meeting, by source_order, created_at, id.
[[nodiscard]] DbFuture<std::vector<SessionActionItemRow>>
list_session_action_items(const db_core::Pool &pool, const MeetingId &meeting_id);

// Every live transcript of the meeting, by started_at_ms, created_at, id.
[[nodiscard]] DbFuture<std::vector<SessionTranscriptRow>>
list_session_transcripts(const db_core::Pool &pool, const MeetingId &meeting_id);

// The rows of list_session_transcripts, each handed to `sink` on the
// connection's worker while the statement stands on it (see
// visit_session_transcript_row), in query order; gives the number of rows.
// The failures are those of list_session_transcripts; after a failure the rows
// the sink has seen count for nothing. `sink` runs on one thread at a time.
// Dropping the future stops the statement.
[[nodiscard]] DbFuture<std::size_t> visit_session_transcripts(const db_core::Pool &pool,
                                                              const MeetingId &meeting_id,
                                                              TranscriptRowSink sink);

// Called once when a visit has ended, with its number of rows or its failure,
// on whichever thread ended it.
using TranscriptVisitDone = std::function<void(std::expected<std::size_t, db_core::Error>)>;

// visit_session_transcripts with its end reported to `done` instead of a
// future, so that the caller may do other work while it waits (the sink may
// hand work to it). Once `stop` is set (null: never), the statement is
// interrupted and `done` gets SQLite's interrupt error.
void visit_session_transcripts(const db_core::Pool &pool, const MeetingId &meeting_id,
                               TranscriptRowSink sink, TranscriptVisitDone done,
                               db_core::StopFlag stop = {});

} // namespace ovrin::db_app
