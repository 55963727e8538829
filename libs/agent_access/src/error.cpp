#include "ovrin/agent_access/error.hpp"

#include <fmt/format.h>

namespace ovrin::agent_access {

Error Error::meeting_not_found(std::string_view meeting_id) {
  return Error(NotFound{fmt::format("meeting '{}'", meeting_id)});
}

Error Error::load_meeting(db_core::Error source) {
  return Error(Database{"load meeting", std::move(source)});
}

Error Error::list_meetings(db_core::Error source) {
  return Error(Database{"list meetings", std::move(source)});
}

Error Error::load_transcript(db_core::Error source) {
  return Error(Database{"load transcript", std::move(source)});
}

std::string Error::message() const {
  if (const auto *missing = not_found()) {
    return fmt::format("{} not found", missing->text);
  }
  const auto &failure = std::get<Database>(m_value);
  return fmt::format("{} failed: {}", failure.context, failure.source.message());
}

} // namespace ovrin::agent_access
