#include "commands/meetings/subcommands.hpp"
#include "output.hpp"

#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/stored_export.hpp"

namespace ovrin::commands::meetings {

namespace {

// The export content in one of its four forms.
std::expected<std::string, error::Error>
content(const cli::Export &command, const agent_access::StoredMeetingExport &record, bool json) {
  if (command.format == cli::ExportFormat::markdown) {
    std::string markdown = record.to_markdown();
    if (!json)
      return markdown;
    nlohmann::json data;
    data["format"] = "markdown";
    data["content"] = std::move(markdown);
    return output::json("meetings.export", data);
  }
  // The record is written straight into the output text, its words from
  // their stored JSON text.
  const auto write = [&record](std::string &out, int depth) {
    agent_access::append_export_json(out, record, agent_access::JsonLayout::pretty, depth);
  };
  if (!json)
    return output::raw_json_with(write);
  return output::json_with("meetings.export", write);
}

} // namespace

std::expected<void, error::Error> run_export(const cli::Export &command, const db_core::Db &db,
                                             bool json) {
  // Every read finishes and the content is built before the output file is
  // touched, so a failure leaves an existing file as it was.
  const auto words = command.format == cli::ExportFormat::json
                         ? agent_access::StoredWords::keep
                         : agent_access::StoredWords::text_only;
  auto record = agent_access::get_stored_meeting_export(db, command.id, words);
  if (!record)
    return std::unexpected(error::Error::from(std::move(record.error())));
  auto text = content(command, *record, json);
  if (!text)
    return std::unexpected(text.error());
  return output::write_or_emit(
      *text, command.output, command.force ? output::Existing::replace : output::Existing::refuse);
}

} // namespace ovrin::commands::meetings
