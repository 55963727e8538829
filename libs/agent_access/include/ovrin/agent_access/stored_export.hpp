#pragma once

// The export of one meeting with its transcripts' words kept as their stored
// JSON text: the words are checked, counted and their readable text made
// while SQLite still holds the row, and the export's JSON is written from that
// text word by word, so no JSON value is built for every word. The bytes
// written are those of MeetingExport's own forms (json_forms.hpp, markdown).

#include "ovrin/agent_access/error.hpp"
#include "ovrin/agent_access/records.hpp"
#include "ovrin/db_core/db.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace ovrin::agent_access {

// A transcript as Transcript::from makes it, but with `words_json` in place
// of the parsed word list.
struct StoredTranscript {
  std::string id;
  std::string source;
  std::string provider;
  std::string model;
  std::string language;
  std::int64_t started_at_ms = 0;
  std::optional<std::int64_t> ended_at_ms;
  std::string memo;
  std::string text;
  // The stored word list, checked to be one JSON array by the reading rules
  // of Transcript::from; "[]" when the stored text is not one, or when the
  // words were not kept.
  std::string words_json = "[]";
  std::vector<nlohmann::json> speaker_hints;
};

// A meeting with its stored transcripts.
struct StoredMeetingExport {
  Meeting meeting;
  std::vector<StoredTranscript> transcripts;

  // Exactly MeetingExport::to_markdown of the same meeting.
  [[nodiscard]] std::string to_markdown() const;
};

// Whether an export keeps the transcripts' word lists (the JSON forms need
// them) or only their readable text (the Markdown form).
enum class StoredWords { keep, text_only };

// The meeting and its transcripts, read as get_meeting_export reads them and
// with its errors. Blocking; safe to call from any number of threads at once.
[[nodiscard]] std::expected<StoredMeetingExport, Error>
get_stored_meeting_export(const db_core::Db &db, std::string meeting_id, StoredWords words);

// The layout of JSON text: pretty (two spaces per level) or compact.
enum class JsonLayout { pretty, compact };

// Appends the export's JSON form: the bytes of
// to_json<nlohmann::ordered_json>(MeetingExport).dump(2) (pretty) or dump()
// (compact) for the same meeting, with every line after the first indented by
// `depth` more levels (so that the record can stand inside an envelope).
// Throws the JSON writer's exception on text that is not UTF-8, which the
// row readers never let through. Pure; thread-safe.
void append_export_json(std::string &out, const StoredMeetingExport &record, JsonLayout layout,
                        int depth = 0);

} // namespace ovrin::agent_access
