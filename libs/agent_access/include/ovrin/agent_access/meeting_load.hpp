#pragma once

// Whole records about one meeting: the meeting with its note, summaries,
// participants and action items, its transcripts, and the export of both.
// The meeting id is used exactly as given (not trimmed). Blocking; safe to
// call from any number of threads at once (only the Db is shared).

#include "ovrin/agent_access/error.hpp"
#include "ovrin/agent_access/inputs.hpp"
#include "ovrin/agent_access/records.hpp"
#include "ovrin/db_core/db.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ovrin::agent_access {

// How many reads get_meeting runs at once, and an export of the meeting (the
// transcript read beside them): what a caller opening the database for one
// such load can ask the pool to prepare for.
inline constexpr std::size_t k_meeting_reads = 5;
inline constexpr std::size_t k_meeting_export_reads = k_meeting_reads + 1;

// The meeting, from five reads begun together (meeting row, note, documents,
// participants, action items), each on its own pooled connection and all
// binding one copy of the id, however long it is. The first
// failure observed ends the wait with "load meeting" and abandons the other
// reads; not found ("meeting '<id>'") is reported only after all five
// succeeded. Summaries are the documents of kind exactly "summary".
[[nodiscard]] std::expected<Meeting, Error> get_meeting(const db_core::Db &db,
                                                        const GetMeetingInput &input);

// Every live transcript of the live meeting, in stored order; an id of no live
// meeting gives an empty list. Fails with "load transcript".
[[nodiscard]] std::expected<std::vector<Transcript>, Error>
load_transcripts(const db_core::Db &db, std::string_view meeting_id);

// The meeting and its transcripts, both loads begun together; the errors are
// those of get_meeting and load_transcripts. The first failure seen, from
// either load, or a missing meeting, ends the export at once; the other load
// is abandoned (its statements interrupted, their connections back in the
// pool).
[[nodiscard]] std::expected<MeetingExport, Error> get_meeting_export(const db_core::Db &db,
                                                                     std::string meeting_id);

} // namespace ovrin::agent_access
