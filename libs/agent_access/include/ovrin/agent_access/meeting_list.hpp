#pragma once

// Paged meeting lists: newest first, with an optional title-or-id search and
// an optional series filter, and the history of one meeting's series. Pages
// hold at most 200 meetings (default 20, 0 counts as 1); whether more follow is
// learned from one look-ahead row, never from a count, so `total` stays null
// (except 0 on the empty history of a meeting without a series). Blocking;
// safe to call from any number of threads at once (only the Db is shared).

#include "ovrin/agent_access/error.hpp"
#include "ovrin/agent_access/inputs.hpp"
#include "ovrin/agent_access/records.hpp"
#include "ovrin/db_core/db.hpp"

#include <cstdint>
#include <expected>

namespace ovrin::agent_access {

inline constexpr std::uint32_t k_default_meeting_limit = 20;
inline constexpr std::uint32_t k_max_meeting_limit = 200;

// One page of live meetings. The query (trimmed; blank means no filter) and
// the series id (untrimmed; also "" filters) are passed on as received.
// `next_offset` is offset + returned, saturating at 4294967295, when a further
// meeting exists. Fails with "list meetings" when the query fails.
[[nodiscard]] std::expected<MeetingPage, Error> list_meetings(const db_core::Db &db,
                                                              ListMeetingsInput input);

// The page of meetings in the series of `meeting_id` (the meeting itself
// included, when its stored series id is already trimmed). Not found for an id
// of no live meeting; a meeting whose series id is blank gives the empty page
// with `total` 0 and no list query. Fails with "load meeting" when the meeting
// read fails and with "list meetings" when the list query fails.
[[nodiscard]] std::expected<MeetingPage, Error>
get_recurring_meeting_history(const db_core::Db &db, GetRecurringMeetingHistoryInput input);

} // namespace ovrin::agent_access
