#include "ovrin/agent_access/transcript_pages.hpp"

#include "paging.hpp"
#include "stored_word_pages.hpp"
#include "words.hpp"

#include "ovrin/agent_access/json_array_scan.hpp"
#include "ovrin/agent_access/json_text.hpp"
#include "ovrin/db_app/session_ops.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace ovrin::agent_access {

namespace {

std::uint32_t clamp_limit(std::uint32_t limit) {
  return std::clamp(limit, std::uint32_t{1}, k_max_word_limit);
}

// The word as it stands in a page: objects get the transcript's id.
nlohmann::json tagged(nlohmann::json word, const std::string &transcript_id) {
  if (word.is_object()) {
    word["transcript_id"] = transcript_id;
  }
  return word;
}

// The paragraph key of a page word: its "transcript_id" string, if any.
const std::string *group_key(const nlohmann::json &word) {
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
  if (!current.empty()) {
    close();
  }
  return join(paragraphs, "\n\n");
}

TranscriptPage finish_page(std::string_view meeting_id, std::vector<nlohmann::json> words,
                           std::uint32_t offset, std::uint32_t limit, std::uint64_t total) {
  const auto returned = static_cast<std::uint64_t>(words.size());
  const bool more = static_cast<std::uint64_t>(offset) + returned < total;
  TranscriptPage page;
  page.meeting_id = std::string(meeting_id);
  page.text = page_text(words);
  page.words = std::move(words);
  page.pagination =
      Pagination{offset, limit, returned, total,
                 more ? std::optional(detail::saturating_offset(offset, returned)) : std::nullopt};
  return page;
}

} // namespace

TranscriptPage transcript_page(std::string_view meeting_id,
                               const std::vector<Transcript> &transcripts, std::uint32_t offset,
                               std::uint32_t limit) {
  limit = clamp_limit(limit);
  std::vector<nlohmann::json> words;
  std::uint64_t total = 0;
  const std::uint64_t page_end = static_cast<std::uint64_t>(offset) + limit;
  for (const auto &transcript : transcripts) {
    for (const auto &word : transcript.words) {
      if (total >= offset && total < page_end) {
        words.push_back(tagged(word, transcript.id));
      }
      ++total;
    }
  }
  return finish_page(meeting_id, std::move(words), offset, limit, total);
}

bool detail::StoredPageBuilder::add(std::string_view transcript_id, std::string_view words_json) {
  const std::uint64_t page_end = static_cast<std::uint64_t>(m_offset) + m_limit;
  const std::uint64_t first = m_offset > m_total ? m_offset - m_total : 0;
  const std::uint64_t count = page_end > m_total + first ? page_end - m_total - first : 0;
  const auto scan = scan_json_array(words_json, first, count);
  if (!scan) {
    return false;
  }
  const std::string id(transcript_id);
  for (const auto element : scan->elements) {
    auto value = parse_json_text(element);
    m_words.push_back(tagged(value ? std::move(*value) : nlohmann::json(), id));
  }
  m_total += scan->size;
  return true;
}

TranscriptPage detail::StoredPageBuilder::finish(std::string_view meeting_id) && {
  return finish_page(meeting_id, std::move(m_words), m_offset, m_limit, m_total);
}

TranscriptPage detail::page_from_rows(std::string_view meeting_id,
                                      const std::vector<db_app::SessionTranscriptRow> &rows,
                                      std::uint32_t offset, std::uint32_t limit) {
  StoredPageBuilder builder(offset, limit);
  for (const auto &row : rows) {
    (void)builder.add(row.id, row.words_json);
  }
  return std::move(builder).finish(meeting_id);
}

std::expected<TranscriptPage, Error> get_meeting_transcript(const db_core::Db &db,
                                                            GetMeetingTranscriptInput input) {
  auto session = db_app::get_session(db.pool, input.meeting_id).get();
  if (!session) {
    return std::unexpected(Error::load_meeting(std::move(session.error())));
  }
  if (!session->has_value()) {
    return std::unexpected(Error::meeting_not_found(input.meeting_id));
  }
  const auto offset = input.offset.value_or(0);
  const auto limit = clamp_limit(input.limit.value_or(k_default_word_limit));
  // The words are scanned on the connection's worker where SQLite holds them;
  // only the page's words are copied out.
  auto builder = std::make_shared<detail::StoredPageBuilder>(offset, limit);
  auto read = db_app::visit_session_transcripts(
                  db.pool, input.meeting_id,
                  [builder](db_app::SessionTranscriptRow &&row, std::string_view words) {
                    return builder->add(row.id, words) ? db_app::WordsUtf8::proven
                                                       : db_app::WordsUtf8::unchecked;
                  })
                  .get();
  if (!read) {
    return std::unexpected(Error::load_transcript(std::move(read.error())));
  }
  return std::move(*builder).finish(input.meeting_id);
}

} // namespace ovrin::agent_access
