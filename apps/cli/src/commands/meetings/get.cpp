/*
 * Runs `get` and `note`. Both load the whole meeting through `get_meeting`, convert an access
 * error into the CLI's error, then build one output string and emit it once. `get` prints the
 * meeting's markdown or its ordered JSON envelope. `note` selects the note, the summaries or both
 * through `note_output`, and a failure there returns before anything is emitted.
 */
#include "commands/meetings/render.hpp"
#include "commands/meetings/subcommands.hpp"
#include "output.hpp"

#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/meeting_load.hpp"

namespace ovrin::commands::meetings {

namespace {

using nlohmann::ordered_json;

// The template over the JSON type lets one loop build ordered arrays for `summary` and generic,
// key-sorted ones for `all`.
template <typename Json> Json documents_json(const std::vector<agent_access::Document> &documents) {
  auto out = Json::array();
  for (const auto &document : documents)
    out.push_back(agent_access::to_json<Json>(document));
  return out;
}

// The text or envelope of `note` for one kind; a missing note is an error
// only for the kind `note` in text mode.
std::expected<std::string, error::Error>
note_output(const cli::Note &command, const agent_access::Meeting &meeting, bool json) {
  switch (command.kind) {
  case cli::NoteKind::note:
    // In JSON mode a missing note becomes null data rather than an error.
    if (json) {
      return output::json("meetings.note", meeting.note
                                               ? agent_access::to_json<ordered_json>(*meeting.note)
                                               : ordered_json(nullptr));
    }
    if (!meeting.note)
      return std::unexpected(error::Error::note_not_found(command.id));
    return meeting.note->markdown;
  case cli::NoteKind::summary:
    if (json)
      return output::json("meetings.note", documents_json<ordered_json>(meeting.summaries));
    return render_documents(meeting.summaries);
  case cli::NoteKind::all: {
    // For `all`, the note comes first, then each summary in order; `render_documents` then drops
    // any entry with a blank body.
    std::vector<agent_access::Document> documents;
    if (meeting.note)
      documents.push_back(*meeting.note);
    documents.insert(documents.end(), meeting.summaries.begin(), meeting.summaries.end());
    if (!json)
      return render_documents(documents);
    // A generic object: its keys, and those of the documents in it, are sorted.
    nlohmann::json data;
    data["note"] = meeting.note ? agent_access::to_json<nlohmann::json>(*meeting.note)
                                : nlohmann::json(nullptr);
    data["summaries"] = documents_json<nlohmann::json>(meeting.summaries);
    return output::json("meetings.note", data);
  }
  }
  // This is reached only for a kind value outside the enumerators.
  return std::string();
}

} // namespace

std::expected<void, error::Error> run_get(const cli::Get &command, const db_core::Db &db,
                                          bool json) {
  auto meeting = agent_access::get_meeting(db, {command.id});
  if (!meeting)
    return std::unexpected(error::Error::from(std::move(meeting.error())));
  if (!json) {
    output::emit(meeting->to_markdown());
    return {};
  }
  auto text = output::json("meetings.get", agent_access::to_json<ordered_json>(*meeting));
  if (!text)
    return std::unexpected(text.error());
  output::emit(*text);
  return {};
}

std::expected<void, error::Error> run_note(const cli::Note &command, const db_core::Db &db,
                                           bool json) {
  auto meeting = agent_access::get_meeting(db, {command.id});
  if (!meeting)
    return std::unexpected(error::Error::from(std::move(meeting.error())));
  auto text = note_output(command, *meeting, json);
  if (!text)
    return std::unexpected(text.error());
  output::emit(*text);
  return {};
}

} // namespace ovrin::commands::meetings
