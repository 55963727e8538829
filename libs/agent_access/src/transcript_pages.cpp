/*
 * Builds a meeting's transcript page. transcript_page walks every transcript's words in order and
 * counts each one. It keeps those whose running index lies in [offset, offset + limit) and sets
 * each kept object word's "transcript_id" to its transcript's id. finish_page adds the paragraph
 * text from page_text and the pagination. get_meeting_transcript reads a stored page and converts
 * it instead.
 */
#include "ovrin/agent_access/transcript_pages.hpp"

#include "paging.hpp"
#include "stored_word_pages.hpp"
#include "words.hpp"

#include "ovrin/agent_access/stored_transcript_page.hpp"

#include <optional>
#include <string>

namespace ovrin::agent_access {

namespace {

// The paragraph key of a page word: its "transcript_id" string, if any.
const std::string *group_key(const nlohmann::json &word) {
  // A word that is not an object has no key, so page_text treats it as untagged and closes the run
  // in progress.
  if (!word.is_object()) {
    return nullptr;
  }
  const auto found = word.find("transcript_id");
  return found != word.end() && found->is_string() ? &found->get_ref<const std::string &>()
                                                   : nullptr;
}

std::string join(const std::vector<std::string> &parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      out += separator;
    }
    out += parts[i];
  }
  return out;
}

// One paragraph per run of words with the same transcript id; a word without
// one closes the run in progress. Closed runs count even without any text.
std::string page_text(const std::vector<nlohmann::json> &words) {
  std::vector<std::string> paragraphs;
  std::vector<std::string_view> current;
  const std::string *current_key = nullptr;
  // A closed run whose words all had blank text still adds an empty paragraph, and so an extra
  // "\n\n" in the joined text.
  const auto close = [&] {
    std::string paragraph;
    for (std::size_t i = 0; i < current.size(); ++i) {
      if (i > 0) {
        paragraph.push_back(' ');
      }
      paragraph += current[i];
    }
    paragraphs.push_back(std::move(paragraph));
    current.clear();
  };
  for (const auto &word : words) {
    const auto *key = group_key(word);
    if (key != nullptr) {
      // A different id closes the run and the same id continues it; ids a, a, b give two
      // paragraphs.
      if (current_key != nullptr && *current_key != *key) {
        close();
      }
      current_key = key;
    } else if (current_key != nullptr) {
      close();
      current_key = nullptr;
    }
    const auto piece = detail::word_text(word);
    if (!piece.empty()) {
      current.push_back(piece);
    }
  }
  // Unlike runs closed earlier, a trailing run whose words are all blank adds no paragraph.
  if (!current.empty()) {
    close();
  }
  return join(paragraphs, "\n\n");
}

TranscriptPage finish_page(std::string_view meeting_id, std::vector<nlohmann::json> words,
                           std::uint32_t offset, std::uint32_t limit, std::uint64_t total) {
  const auto returned = static_cast<std::uint64_t>(words.size());
  TranscriptPage page;
  page.meeting_id = std::string(meeting_id);
  // The text is taken before the words are moved into the page, and its views point into them.
  page.text = page_text(words);
  page.words = std::move(words);
  page.pagination = detail::page_pagination(offset, limit, returned, total);
  return page;
}

} // namespace

Pagination detail::page_pagination(std::uint32_t offset, std::uint32_t limit,
                                   std::uint64_t returned, std::uint64_t total) {
  // Summed in 64 bits so it cannot wrap. With offset 10 and 5 returned, a total of 20 has more
  // words and a total of 15 does not.
  const bool more = static_cast<std::uint64_t>(offset) + returned < total;
  return Pagination{offset, limit, returned, total,
                    more ? std::optional(saturating_offset(offset, returned)) : std::nullopt};
}

nlohmann::json detail::tagged_word(nlohmann::json word, std::string_view transcript_id) {
  if (word.is_object()) {
    // Any transcript_id the word already holds is overwritten.
    word["transcript_id"] = std::string(transcript_id);
  }
  return word;
}

TranscriptPage transcript_page(std::string_view meeting_id,
                               const std::vector<Transcript> &transcripts, std::uint32_t offset,
                               std::uint32_t limit) {
  // A limit of 0 becomes 1, so a page holds at least one word when any lie past the offset.
  limit = detail::clamp_word_limit(limit);
  std::vector<nlohmann::json> words;
  std::uint64_t total = 0;
  // In 64 bits so that offset + limit cannot wrap.
  const std::uint64_t page_end = static_cast<std::uint64_t>(offset) + limit;
  for (const auto &transcript : transcripts) {
    for (const auto &word : transcript.words) {
      // Words outside the page are still counted, so total covers every transcript, but only the
      // page's words are copied.
      if (total >= offset && total < page_end) {
        words.push_back(detail::tagged_word(word, transcript.id));
      }
      ++total;
    }
  }
  return finish_page(meeting_id, std::move(words), offset, limit, total);
}

std::expected<TranscriptPage, Error> get_meeting_transcript(const db_core::Db &db,
                                                            GetMeetingTranscriptInput input) {
  auto page = get_stored_transcript_page(db, std::move(input));
  if (!page) {
    return std::unexpected(std::move(page.error()));
  }
  return to_transcript_page(*page);
}

} // namespace ovrin::agent_access
