#pragma once

// The two JSON forms of the result records. `to_json<nlohmann::ordered_json>`
// gives the direct form (keys in field order), `to_json<nlohmann::json>` the
// generic form (keys in ascending byte order). Absent optional values are
// written as null, never left out; JSON values held in records (words, speaker
// hints) keep their keys sorted in both forms. A MeetingExport writes its
// meeting's sixteen members at the top level, then `transcripts`.

#include "ovrin/agent_access/records.hpp"

#include <nlohmann/json.hpp>

namespace ovrin::agent_access {

template <typename Json> [[nodiscard]] Json to_json(const Document &document);
template <typename Json> [[nodiscard]] Json to_json(const ActionItem &item);
template <typename Json> [[nodiscard]] Json to_json(const Participant &participant);
template <typename Json> [[nodiscard]] Json to_json(const Transcript &transcript);
template <typename Json> [[nodiscard]] Json to_json(const Pagination &pagination);
template <typename Json> [[nodiscard]] Json to_json(const Meeting &meeting);
template <typename Json> [[nodiscard]] Json to_json(const MeetingListItem &item);
template <typename Json> [[nodiscard]] Json to_json(const MeetingPage &page);
template <typename Json> [[nodiscard]] Json to_json(const MeetingExport &meeting_export);
template <typename Json> [[nodiscard]] Json to_json(const TranscriptPage &page);

} // namespace ovrin::agent_access
