#pragma once

// A transcript page whose words stay as their stored JSON text: the word lists
// are checked and counted while SQLite still holds each row, the page's
// elements are copied out as they stand, and the page's JSON is written from
// them word by word, so no JSON value is built for a word of a common shape.
// The page is the one get_meeting_transcript gives (transcript_pages.hpp).

#include "ovrin/agent_access/error.hpp"
#include "ovrin/agent_access/inputs.hpp"
#include "ovrin/agent_access/records.hpp"
#include "ovrin/db_core/db.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ovrin::agent_access {

struct StoredTranscriptPage {
  // One word of the page: where its element's text stands in `word_texts`,
  // and the index of its transcript in `transcript_ids`.
  struct Word {
    std::size_t offset = 0;
    std::size_t size = 0;
    std::size_t transcript = 0;
  };

  std::string meeting_id;
  // The page's readable text, as TranscriptPage::text.
  std::string text;
  Pagination pagination;
  // The ids of the transcripts the page's words come from, in order.
  std::vector<std::string> transcript_ids;
  std::vector<Word> words;
  // The stored texts of the page's elements (valid JSON each, without
  // surrounding whitespace), one after another.
  std::string word_texts;

  // The stored text of `word`.
  [[nodiscard]] std::string_view element(const Word &word) const {
    return std::string_view(word_texts).substr(word.offset, word.size);
  }
};

// The page of get_meeting_transcript with the same checks and errors ("load
// meeting", not found, "load transcript"), its words kept as stored text.
// Blocking; safe to call from any number of threads at once.
[[nodiscard]] std::expected<StoredTranscriptPage, Error>
get_stored_transcript_page(const db_core::Db &db, GetMeetingTranscriptInput input);

// The page as a TranscriptPage: every word parsed, object words tagged with
// their transcript's id. Pure.
[[nodiscard]] TranscriptPage to_transcript_page(const StoredTranscriptPage &page);

// Appends the page's compact JSON: the bytes of
// to_json<nlohmann::json>(to_transcript_page(page)).dump(). Throws the JSON
// writer's exception on text that is not UTF-8, which the row readers never
// let through. Pure; thread-safe.
void append_page_json(std::string &out, const StoredTranscriptPage &page);

} // namespace ovrin::agent_access
