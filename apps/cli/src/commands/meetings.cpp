#include "commands/meetings.hpp"

namespace ovrin::commands::meetings {

// Temporary: the subcommands land with the meeting access layer.
std::expected<void, error::Error> run(cli::MeetingCommand, const db_core::Db&, bool) {
  return std::unexpected(error::Error::operation_failed(
      error::Context::load_meeting, "the meetings commands are not available yet"));
}

} // namespace ovrin::commands::meetings
