#include "commands/meetings/subcommands.hpp"
#include "output.hpp"

#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/meeting_load.hpp"

namespace ovrin::commands::meetings {

namespace {

// The export content in one of its four forms.
std::expected<std::string, error::Error>
content(const cli::Export &command, const agent_access::MeetingExport &record, bool json) {
  if (command.format == cli::ExportFormat::markdown) {
    std::string markdown = record.to_markdown();
    if (!json)
      return markdown;
    nlohmann::json data;
    data["format"] = "markdown";
    data["content"] = std::move(markdown);
    return output::json("meetings.export", data);
  }
  const auto data = agent_access::to_json<nlohmann::ordered_json>(record);
  if (!json)
    return output::raw_json(data);
  return output::json("meetings.export", data);
}

} // namespace

std::expected<void, error::Error> run_export(const cli::Export &command, const db_core::Db &db,
                                             bool json) {
  // Every read finishes and the content is built before the output file is
  // touched, so a failure leaves an existing file as it was.
  auto record = agent_access::get_meeting_export(db, command.id);
  if (!record)
    return std::unexpected(error::Error::from(std::move(record.error())));
  auto text = content(command, *record, json);
  if (!text)
    return std::unexpected(text.error());
  return output::write_or_emit(
      *text, command.output, command.force ? output::Existing::replace : output::Existing::refuse);
}

} // namespace ovrin::commands::meetings
