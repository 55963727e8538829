#pragma once

#include "ovrin/db_core/row.hpp"

#include <concepts>
#include <memory>
#include <string>
#include <string_view>

namespace ovrin::db_app {

// A meeting id as the queries of one meeting bind it: the text is copied once
// when the MeetingId is made, and every statement given this MeetingId (or a
// copy of it) binds that one copy, so that reads begun together for a long id
// hold it once; make one MeetingId for such reads rather than handing each
// the text (each conversion copies it). Made from any text. Copies share the
// text, and a MeetingId is never empty (moving it copies); thread-safe.
class MeetingId {
public:
  template <typename Text>
  requires std::convertible_to<const Text &, std::string_view> MeetingId(const Text &id)
      : m_text(std::make_shared<const std::string>(std::string_view(id))) {}
  MeetingId(const MeetingId &) = default;
  MeetingId &operator=(const MeetingId &) = default;

  [[nodiscard]] const db_core::SharedText &text() const noexcept { return m_text; }

private:
  db_core::SharedText m_text;
};

} // namespace ovrin::db_app
