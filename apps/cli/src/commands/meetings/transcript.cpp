/*
 * Prints one transcript page: the page text alone, or a JSON envelope whose data holds the meeting
 * id, text and words, with the pagination beside it.
 */
#include "commands/meetings/subcommands.hpp"
#include "output.hpp"

#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/transcript_pages.hpp"

namespace ovrin::commands::meetings {

std::expected<void, error::Error> run_transcript(const cli::Transcript &command,
                                                 const db_core::Db &db, bool json) {
  // This request takes the offset before the limit, unlike list and history.
  auto page = agent_access::get_meeting_transcript(db, {command.id, command.offset, command.limit});
  if (!page)
    return std::unexpected(error::Error::from(std::move(page.error())));
  if (!json) {
    output::emit(page->text);
    return {};
  }
  // A generic object (sorted keys); the pagination stands at the top level only.
  nlohmann::json data;
  data["meeting_id"] = page->meeting_id;
  data["text"] = page->text;
  data["words"] = nlohmann::json::array();
  // Each word is moved out of the page, which is not read again afterwards.
  for (auto &word : page->words)
    data["words"].push_back(std::move(word));
  const auto pagination = agent_access::to_json<nlohmann::ordered_json>(page->pagination);
  auto text = output::json("meetings.transcript", data, &pagination);
  if (!text)
    return std::unexpected(text.error());
  output::emit(*text);
  return {};
}

} // namespace ovrin::commands::meetings
