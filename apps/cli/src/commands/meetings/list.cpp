/*
 * Runs `list` and `history`, which differ only in the access call and the command name. Both hand
 * their page to `emit_page`, which prints the table, or a JSON envelope with the meetings as data
 * and the page's pagination beside it.
 */
#include "commands/meetings/render.hpp"
#include "commands/meetings/subcommands.hpp"
#include "output.hpp"

#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/meeting_list.hpp"

namespace ovrin::commands::meetings {

namespace {

// A page as the table, or as the envelope whose data is the meetings list
// and whose pagination is the page's.
std::expected<void, error::Error> emit_page(std::string_view command,
                                            const agent_access::MeetingPage &page, bool json) {
  if (!json) {
    output::emit(render_list(page.meetings));
    return {};
  }
  auto data = nlohmann::ordered_json::array();
  for (const auto &item : page.meetings) {
    data.push_back(agent_access::to_json<nlohmann::ordered_json>(item));
  }
  const auto pagination = agent_access::to_json<nlohmann::ordered_json>(page.pagination);
  // The pagination is built apart from the data and handed to the envelope, so it stays out of the
  // meetings array.
  auto text = output::json(command, data, &pagination);
  if (!text)
    return std::unexpected(text.error());
  output::emit(*text);
  return {};
}

} // namespace

std::expected<void, error::Error> run_list(const cli::List &command, const db_core::Db &db,
                                           bool json) {
  // The request fields are, in order: query, series id, limit, offset; the defaults of 20 and 0
  // come from the parsed command.
  auto page = agent_access::list_meetings(
      db, {command.query, command.series_id, command.limit, command.offset});
  if (!page)
    return std::unexpected(error::Error::from(std::move(page.error())));
  return emit_page("meetings.list", *page, json);
}

std::expected<void, error::Error> run_history(const cli::History &command, const db_core::Db &db,
                                              bool json) {
  // History takes the id, then limit, then offset, the same order as list.
  auto page =
      agent_access::get_recurring_meeting_history(db, {command.id, command.limit, command.offset});
  if (!page)
    return std::unexpected(error::Error::from(std::move(page.error())));
  return emit_page("meetings.history", *page, json);
}

} // namespace ovrin::commands::meetings
