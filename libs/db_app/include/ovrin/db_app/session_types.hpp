#pragma once

// The row records of the meeting tables and their row readers. Each reader
// fills its record field by field in declaration order, each field from the
// result column of the same name, and fails on the first field it cannot
// decode. Text fields accept TEXT only (NULL gives ""), integers and booleans
// INTEGER only (NULL gives 0 / false), optional fields give absent for NULL.
// The records own their values; the readers keep no state.

#include "ovrin/db_core/error.hpp"
#include "ovrin/db_core/row.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace ovrin::db_app {

// One meeting row of `sessions`.
struct SessionRow {
  std::string id;
  std::string workspace_id;
  std::string owner_user_id;
  std::string title;
  bool title_is_default = false;
  std::string kind;
  std::string status;
  std::string created_at;
  std::string updated_at;
  std::string started_at;
  std::string ended_at;
  std::string timezone;
  std::string language;
  std::string event_id;
  std::string external_event_id;
  std::string external_provider;
  std::string series_id;
  std::string source_apps_json;
  std::string event_json;
  std::string folder_path;
  std::string slug;
  std::string metadata_json;

  bool operator==(const SessionRow &) const = default;
};

// The list columns of one `sessions` row.
struct SessionListItem {
  std::string id;
  std::string title;
  bool title_is_default = false;
  std::string kind;
  std::string status;
  std::string created_at;
  std::string updated_at;
  std::string started_at;
  std::string ended_at;
  std::string series_id;

  bool operator==(const SessionListItem &) const = default;
};

// One note or summary of a meeting (`session_documents`).
struct SessionDocumentRow {
  std::string id;
  std::string workspace_id;
  std::string session_id;
  std::string kind;
  std::string template_id;
  std::string title;
  std::string body_format;
  std::string body;
  std::string source_hash;
  std::string generation_metadata_json;
  std::int64_t sort_order = 0;
  std::string created_by;
  std::string updated_by;
  std::string created_at;
  std::string updated_at;

  bool operator==(const SessionDocumentRow &) const = default;
};

// One action item of a meeting (`action_items`).
struct SessionActionItemRow {
  std::string id;
  std::string workspace_id;
  std::string session_id;
  std::string source_type;
  std::string source_id;
  std::int64_t source_order = 0;
  std::string assignee_human_id;
  std::string status;
  std::string text;
  std::string body_json;
  std::string due_at;
  std::optional<std::string> completed_at;
  std::string created_by;
  std::string updated_by;
  std::string metadata_json;
  std::string created_at;
  std::string updated_at;

  bool operator==(const SessionActionItemRow &) const = default;
};

// One transcript of a meeting (`transcripts`); the times are milliseconds.
struct SessionTranscriptRow {
  std::string id;
  std::string workspace_id;
  std::string owner_user_id;
  std::string session_id;
  std::string source;
  std::string provider;
  std::string model;
  std::string language;
  std::int64_t started_at_ms = 0;
  std::optional<std::int64_t> ended_at_ms;
  std::string audio_attachment_id;
  std::string memo;
  std::string words_json;
  std::string speaker_hints_json;
  std::string metadata_json;
  std::string created_at;
  std::string updated_at;

  bool operator==(const SessionTranscriptRow &) const = default;
};

// One participant of a meeting; `display_name`, `email`, `job_title`,
// `organization_id` and `organization_name` come from the linked live person
// and organisation where the query finds them.
struct SessionParticipantRow {
  std::string id;
  std::string workspace_id;
  std::string owner_user_id;
  std::string session_id;
  std::string human_id;
  std::string display_name;
  std::string email;
  std::string role;
  std::string source;
  std::string job_title;
  std::string organization_id;
  std::string organization_name;
  std::string metadata_json;
  std::string created_at;
  std::string updated_at;

  bool operator==(const SessionParticipantRow &) const = default;
};

// The row readers. Errors: "no column found for name: x" when the row lacks a
// column; "error occurred while decoding column \"x\": ..." with a mismatch
// description or a UTF-8 error when a value is of the wrong storage class or
// not UTF-8. The first bad field in declaration order is reported.
[[nodiscard]] std::expected<SessionRow, db_core::Error> read_session_row(const db_core::Row &row);
[[nodiscard]] std::expected<SessionListItem, db_core::Error>
read_session_list_item(const db_core::Row &row);
[[nodiscard]] std::expected<SessionDocumentRow, db_core::Error>
read_session_document_row(const db_core::Row &row);
[[nodiscard]] std::expected<SessionActionItemRow, db_core::Error>
read_session_action_item_row(const db_core::Row &row);
[[nodiscard]] std::expected<SessionTranscriptRow, db_core::Error>
read_session_transcript_row(const db_core::Row &row);
[[nodiscard]] std::expected<SessionParticipantRow, db_core::Error>
read_session_participant_row(const db_core::Row &row);

// Whether a reader of a transcript's stored word text proved it to be UTF-8
// (a successful JSON scan does: JSON outside strings is ASCII).
enum class WordsUtf8 { proven, unchecked };

// Receives one transcript row while it is read: every field decoded except
// `words_json`, which stays empty; `words` views its stored text in SQLite's
// memory and is valid only during the call.
using TranscriptRowSink =
    std::function<WordsUtf8(SessionTranscriptRow &&row, std::string_view words)>;

// Reads a transcript row like read_session_transcript_row, but hands the row
// and a view of `words_json` to `sink` instead of copying the text. The errors
// and their order are those of read_session_transcript_row: UTF-8 of the word
// text is checked only when a later field fails or the sink leaves it
// unchecked. `sink` is not called when a field fails.
[[nodiscard]] std::optional<db_core::Error>
visit_session_transcript_row(const db_core::Row &row, const TranscriptRowSink &sink);

} // namespace ovrin::db_app
