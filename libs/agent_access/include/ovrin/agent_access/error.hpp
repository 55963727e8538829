#pragma once

#include "ovrin/db_core/error.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace ovrin::agent_access {

// The one failure of the meeting access operations: the requested thing does
// not exist, or a database step failed. A value type that owns all its parts.
class Error {
public:
  // What was not found, for example "meeting 'abc'"; displayed as "{} not found".
  struct NotFound {
    std::string text;
  };
  // A failed step ("load meeting", "list meetings", "load transcript") and the
  // driver's error, passed on unchanged; displayed as "{context} failed: {source}".
  struct Database {
    std::string context;
    db_core::Error source;
  };

  // "meeting '{id}'", the id verbatim.
  [[nodiscard]] static Error meeting_not_found(std::string_view meeting_id);
  [[nodiscard]] static Error load_meeting(db_core::Error source);
  [[nodiscard]] static Error list_meetings(db_core::Error source);
  [[nodiscard]] static Error load_transcript(db_core::Error source);

  explicit Error(NotFound value) : m_value(std::move(value)) {}
  explicit Error(Database value) : m_value(std::move(value)) {}

  [[nodiscard]] const std::variant<NotFound, Database> &value() const noexcept { return m_value; }
  [[nodiscard]] const NotFound *not_found() const noexcept {
    return std::get_if<NotFound>(&m_value);
  }
  [[nodiscard]] const Database *database() const noexcept {
    return std::get_if<Database>(&m_value);
  }

  // The display text.
  [[nodiscard]] std::string message() const;

private:
  std::variant<NotFound, Database> m_value;
};

} // namespace ovrin::agent_access
