/*
 * Lists meetings one page at a time and gives the history of a meeting's series. list_meetings
 * asks the database for one row beyond the limit to learn whether another page follows. It then
 * trims the rows to the limit and fills Pagination, giving the next offset only when there is one.
 * get_recurring_meeting_history loads the meeting first, then lists by its trimmed series id, and
 * returns an empty page when the meeting has no series.
 */
#include "ovrin/agent_access/meeting_list.hpp"

#include "paging.hpp"

#include "ovrin/db_app/session_ops.hpp"
#include "ovrin/text/whitespace.hpp"

#include <algorithm>

namespace ovrin::agent_access {

namespace {

std::uint32_t effective_limit(std::optional<std::uint32_t> limit) {
  // A missing limit takes the default. 0 becomes 1, and anything over the maximum is cut down to
  // it.
  return std::clamp(limit.value_or(k_default_meeting_limit), std::uint32_t{1}, k_max_meeting_limit);
}

MeetingListItem list_item(db_app::SessionListItem row) {
  return MeetingListItem{std::move(row.id),         std::move(row.title),
                         row.title_is_default,      std::move(row.kind),
                         std::move(row.status),     std::move(row.created_at),
                         std::move(row.updated_at), std::move(row.started_at),
                         std::move(row.ended_at),   std::move(row.series_id)};
}

} // namespace

std::expected<MeetingPage, Error> list_meetings(const db_core::Db &db, ListMeetingsInput input) {
  const auto limit = effective_limit(input.limit);
  const auto offset = input.offset.value_or(0);
  // The extra row only signals that there is more: for example, a limit of 20 asks for 21 rows,
  // and getting 21 back means a next page exists. .get() blocks until the read ends.
  auto rows = db_app::list_sessions(db.pool, input.query, input.series_id, limit + 1, offset).get();
  if (!rows) {
    return std::unexpected(Error::list_meetings(std::move(rows.error())));
  }
  const bool more = rows->size() > limit;
  if (rows->size() > limit) {
    rows->resize(limit);
  }
  MeetingPage page;
  page.meetings.reserve(rows->size());
  for (auto &row : *rows) {
    page.meetings.push_back(list_item(std::move(row)));
  }
  const auto returned = static_cast<std::uint64_t>(page.meetings.size());
  // The next offset is offset plus the rows returned, capped at the 32-bit maximum; for example,
  // offset 40 with 20 rows gives 60. The fourth field is left empty here, while the history's
  // empty page sets it to 0.
  page.pagination =
      Pagination{offset, limit, returned, std::nullopt,
                 more ? std::optional(detail::saturating_offset(offset, returned)) : std::nullopt};
  return page;
}

std::expected<MeetingPage, Error>
get_recurring_meeting_history(const db_core::Db &db, GetRecurringMeetingHistoryInput input) {
  auto session = db_app::get_session(db.pool, input.meeting_id).get();
  if (!session) {
    return std::unexpected(Error::load_meeting(std::move(session.error())));
  }
  if (!session->has_value()) {
    // A read that succeeds but finds no row is reported as not found, which is distinct from a
    // load failure.
    return std::unexpected(Error::meeting_not_found(input.meeting_id));
  }
  const auto series_id = text::trim((*session)->series_id);
  const auto limit = effective_limit(input.limit);
  const auto offset = input.offset.value_or(0);
  if (series_id.empty()) {
    // The meeting has no series, so nothing is queried; the page is empty and reports 0 returned.
    return MeetingPage{{}, Pagination{offset, limit, 0, 0, std::nullopt}};
  }
  return list_meetings(db, ListMeetingsInput{std::nullopt, std::string(series_id), limit, offset});
}

} // namespace ovrin::agent_access
