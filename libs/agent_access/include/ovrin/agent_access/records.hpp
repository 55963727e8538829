#pragma once

// The result records of the meeting access layer: plain values, built once by
// an operation, handed to the front end by value and written as JSON (see
// json_forms.hpp) or Markdown. Fields are declared in the order of their JSON
// keys in the direct form. Text fields are never null (empty where the
// database had nothing); std::optional marks the few values that may be absent.
// Records share nothing, so distinct records may be used on distinct threads.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovrin::db_app {
struct SessionDocumentRow;
struct SessionActionItemRow;
struct SessionParticipantRow;
struct SessionTranscriptRow;
} // namespace ovrin::db_app

namespace ovrin::agent_access {

// A note or a summary of a meeting, its body as Markdown.
struct Document {
  std::string id;
  std::string kind;
  std::string template_id;
  std::string title;
  std::string markdown;
  std::int64_t sort_order = 0;
  std::string created_at;
  std::string updated_at;

  // Moves the row's fields over; a "prosemirror_json" body becomes Markdown
  // (trailing White_Space cut), and any body that cannot be converted, or of
  // another format, is kept unchanged. Never fails.
  [[nodiscard]] static Document from(db_app::SessionDocumentRow row);

  bool operator==(const Document &) const = default;
};

// An action item; `completed_at` is absent while the item is not completed.
struct ActionItem {
  std::string id;
  std::string assignee_human_id;
  std::string status;
  std::string text;
  std::string due_at;
  std::optional<std::string> completed_at;

  // Moves the row's fields over unchanged.
  [[nodiscard]] static ActionItem from(db_app::SessionActionItemRow row);

  bool operator==(const ActionItem &) const = default;
};

// A participant of a meeting, identified by the person's id.
struct Participant {
  std::string human_id;
  std::string display_name;
  std::string email;
  std::string role;
  std::string job_title;
  std::string organization_id;
  std::string organization_name;

  // Moves the row's fields over unchanged; the row's own id is dropped.
  [[nodiscard]] static Participant from(db_app::SessionParticipantRow row);

  bool operator==(const Participant &) const = default;
};

// One transcript: its stored word list and speaker hints as generic JSON
// values (object keys sorted) and the readable text made from the words.
struct Transcript {
  std::string id;
  std::string source;
  std::string provider;
  std::string model;
  std::string language;
  std::int64_t started_at_ms = 0;
  std::optional<std::int64_t> ended_at_ms;
  std::string memo;
  std::string text;
  std::vector<nlohmann::json> words;
  std::vector<nlohmann::json> speaker_hints;

  // Moves the row's fields over and parses `words_json` and
  // `speaker_hints_json`, each as one JSON array (an empty list when it is not
  // one); `text` joins the trimmed, non-blank "text" strings of the word
  // objects with single spaces. Never fails.
  [[nodiscard]] static Transcript from(db_app::SessionTranscriptRow row);

  bool operator==(const Transcript &) const = default;
};

// Where a page stands in its whole list. `total` is absent for meeting lists;
// `next_offset` is absent when nothing follows the page.
struct Pagination {
  std::uint32_t offset = 0;
  std::uint32_t limit = 0;
  std::uint64_t returned = 0;
  std::optional<std::uint64_t> total;
  std::optional<std::uint32_t> next_offset;

  bool operator==(const Pagination &) const = default;
};

// One meeting with its note, summaries, participants and action items.
struct Meeting {
  std::string id;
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
  std::string series_id;
  std::optional<Document> note;
  std::vector<Document> summaries;
  std::vector<Participant> participants;
  std::vector<ActionItem> action_items;

  // The meeting as Markdown: heading, facts, then the non-blank note, summary
  // and action-item sections; no line feed at the end.
  [[nodiscard]] std::string to_markdown() const;

  // The meeting with its title blanked when the application generated it
  // (`title_is_default` stays true); otherwise unchanged.
  [[nodiscard]] static Meeting without_automatic_title(Meeting meeting);

  bool operator==(const Meeting &) const = default;
};

// One entry of a meeting list.
struct MeetingListItem {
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

  // The item with its title blanked when the application generated it.
  [[nodiscard]] static MeetingListItem without_automatic_title(MeetingListItem item);

  bool operator==(const MeetingListItem &) const = default;
};

// One page of a meeting list.
struct MeetingPage {
  std::vector<MeetingListItem> meetings;
  Pagination pagination;

  bool operator==(const MeetingPage &) const = default;
};

// A meeting with all its transcripts; in JSON the meeting's fields stand at
// the top level, followed by `transcripts`.
struct MeetingExport {
  Meeting meeting;
  std::vector<Transcript> transcripts;

  // The meeting's Markdown followed, when any transcript has non-blank text,
  // by a "## Transcript" section of those texts.
  [[nodiscard]] std::string to_markdown() const;

  bool operator==(const MeetingExport &) const = default;
};

// One page of a meeting's words across all its transcripts; each word object
// carries the `transcript_id` of the transcript it came from.
struct TranscriptPage {
  std::string meeting_id;
  std::string text;
  std::vector<nlohmann::json> words;
  Pagination pagination;

  bool operator==(const TranscriptPage &) const = default;
};

} // namespace ovrin::agent_access
