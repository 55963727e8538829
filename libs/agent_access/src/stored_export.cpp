#include "ovrin/agent_access/stored_export.hpp"

#include "meeting_load_member.hpp"
#include "stored_words.hpp"
#include "words.hpp"

#include "ovrin/agent_access/json_array_scan.hpp"
#include "ovrin/agent_access/meeting_load.hpp"
#include "ovrin/db_app/session_ops.hpp"
#include "ovrin/db_core/future.hpp"

#include <memory>

namespace ovrin::agent_access {

namespace {

// Runs on the connection's worker while SQLite holds the row: the words are
// checked and their text is made from the stored bytes; only what the export
// writes is kept.
StoredTranscript stored_transcript(db_app::SessionTranscriptRow row, std::string_view words,
                                   StoredWords keep, db_app::WordsUtf8 &checked) {
  StoredTranscript out;
  out.id = std::move(row.id);
  out.source = std::move(row.source);
  out.provider = std::move(row.provider);
  out.model = std::move(row.model);
  out.language = std::move(row.language);
  out.started_at_ms = row.started_at_ms;
  out.ended_at_ms = row.ended_at_ms;
  out.memo = std::move(row.memo);
  std::string scratch;
  const auto size = for_each_json_array_element(words, [&](std::size_t, std::string_view element) {
    const auto piece = detail::element_word_text(element, scratch);
    if (piece.empty()) {
      return;
    }
    if (!out.text.empty()) {
      out.text.push_back(' ');
    }
    out.text += piece;
  });
  if (size) {
    checked = db_app::WordsUtf8::proven;
    if (keep == StoredWords::keep) {
      out.words_json = std::string(words);
    }
  } else {
    // Elements visited before the fault may have added text; a list that is
    // not an array has none.
    out.text.clear();
    checked = db_app::WordsUtf8::unchecked;
  }
  out.speaker_hints = detail::json_array_elements(row.speaker_hints_json);
  return out;
}

} // namespace

std::expected<StoredMeetingExport, Error>
get_stored_meeting_export(const db_core::Db &db, std::string meeting_id, StoredWords words) {
  // The meeting load and the transcript read begin together, binding one
  // copy of the id; the first failure seen among them (or a missing meeting)
  // ends the export at once and stops the other. The meeting load begins and
  // is looked at first, so that of two failures that are there together its
  // own is reported.
  const db_app::MeetingId id(meeting_id);
  detail::MeetingLoad load(db.pool, id);
  auto transcripts = std::make_shared<std::vector<StoredTranscript>>();
  auto read = db_app::visit_session_transcripts(
      db.pool, id, [transcripts, words](db_app::SessionTranscriptRow &&row, std::string_view text) {
        auto checked = db_app::WordsUtf8::unchecked;
        transcripts->push_back(stored_transcript(std::move(row), text, words, checked));
        return checked;
      });
  auto joined = db_core::try_join(std::move(load),
                                  db_core::ConvertError(std::move(read), &Error::load_transcript));
  if (!joined) {
    return std::unexpected(std::move(joined.error()));
  }
  return StoredMeetingExport{std::move(std::get<0>(*joined)), std::move(*transcripts)};
}

} // namespace ovrin::agent_access
