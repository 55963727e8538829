#include "ovrin/agent_access/error.hpp"

#include <fmt/format.h>

#include <initializer_list>
#include <string_view>

namespace ovrin::agent_access {

namespace {
// The parts joined in one allocation of the exact size: an id can be as long
// as the request that carried it.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const auto part : parts) {
    size += part.size();
  }
  std::string text;
  text.reserve(size);
  for (const auto part : parts) {
    text += part;
  }
  return text;
}
} // namespace

Error Error::meeting_not_found(std::string_view meeting_id) {
  return Error(NotFound{joined({"meeting '", meeting_id, "'"})});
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
    return joined({missing->text, " not found"});
  }
  const auto &failure = std::get<Database>(m_value);
  return fmt::format("{} failed: {}", failure.context, failure.source.message());
}

} // namespace ovrin::agent_access
