/*
 * Builds one page of a meeting's transcript words straight from the stored word lists, without
 * parsing every word. StoredPageBuilder::add is called once per transcript, in order. It scans
 * only the part of each list that falls inside the page window, copies those elements' bytes into
 * one shared buffer, and keeps a running total of the words seen. finish then adds the page text
 * and pagination. get_stored_transcript_page runs add on the connection's worker while this thread
 * serves the helper. The resulting page can become a parsed TranscriptPage, or be written directly
 * as JSON by append_page_json.
 */
#include "ovrin/agent_access/stored_transcript_page.hpp"

#include "stored_word_pages.hpp"
#include "stored_words.hpp"
#include "waiting_helper.hpp"

#include "ovrin/agent_access/json_array_scan.hpp"
#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/json_text.hpp"
#include "ovrin/db_app/session_ops.hpp"

#include <memory>
#include <optional>
#include <string>

namespace ovrin::agent_access {

namespace {

// One paragraph per run of object words of one transcript (every object word
// of a page carries its transcript's id); any other word closes the run in
// progress. Closed runs count even without any text. The same text page_text
// gives for the words parsed and tagged.
std::string stored_page_text(const StoredTranscriptPage &page) {
  std::string text;
  bool any_paragraph = false;
  std::string paragraph;
  bool paragraph_has_words = false;
  const std::string *current_key = nullptr;
  // Appends the current paragraph to the text, after a blank line unless it is the first, then
  // starts a new one.
  const auto close = [&] {
    if (any_paragraph) {
      text.append("\n\n");
    }
    text += paragraph;
    any_paragraph = true;
    paragraph.clear();
    paragraph_has_words = false;
  };
  std::string scratch;
  for (const auto &word : page.words) {
    const auto element = page.element(word);
    // Object words switch paragraphs when their transcript id changes. A non-object word closes an
    // open run, and its own text then starts the next paragraph.
    if (element.front() == '{') {
      const auto *key = &page.transcript_ids[word.transcript];
      // Ids are compared by value, so two transcripts that share an id also share a paragraph.
      if (current_key != nullptr && *current_key != *key) {
        close();
      }
      current_key = key;
    } else if (current_key != nullptr) {
      close();
      current_key = nullptr;
    }
    const auto piece = detail::element_word_text(element, scratch);
    if (!piece.empty()) {
      if (paragraph_has_words) {
        paragraph.push_back(' ');
      }
      paragraph += piece;
      paragraph_has_words = true;
    }
  }
  // A closed run still counts with no text. For example, an object word of t1 with empty text
  // followed by one of t2 reading "x" gives "\n\nx", while a trailing paragraph is closed only
  // when it has text.
  if (paragraph_has_words) {
    close();
  }
  return text;
}

} // namespace

bool detail::StoredPageBuilder::add(std::string_view transcript_id, std::string_view words_json) {
  // Traced example: offset 10, limit 5 and 8 words seen before this list give page_end 15, first 2
  // and count 5, so this list's elements 2 to 6 are taken. The arithmetic is done in 64 bits so
  // offset + limit cannot overflow.
  const std::uint64_t page_end = static_cast<std::uint64_t>(m_offset) + m_limit;
  const std::uint64_t first = m_offset > m_total ? m_offset - m_total : 0;
  const std::uint64_t count = page_end > m_total + first ? page_end - m_total - first : 0;
  // With a helper, the waiting thread shares the scanning of long lists.
  const auto scan = m_helper != nullptr
                        ? scan_json_array_helped(words_json, first, count, *m_helper)
                        : scan_json_array(words_json, first, count);
  // On a failed scan, m_total is left unchanged, so later lists count from the same total.
  if (!scan) {
    return false;
  }
  // An id is added only for a list that puts words on the page, so transcript indexes cover only
  // transcripts present on the page.
  if (!scan->elements.empty()) {
    const std::size_t transcript = m_page.transcript_ids.size();
    m_page.transcript_ids.emplace_back(transcript_id);
    for (const auto element : scan->elements) {
      // Each word records its start and length in word_texts and the index of its transcript.
      m_page.words.push_back({m_page.word_texts.size(), element.size(), transcript});
      m_page.word_texts.append(element);
    }
  }
  // scan->size is the full length of the list, not just the words taken, so later lists are placed
  // correctly in the window.
  m_total += scan->size;
  return true;
}

StoredTranscriptPage detail::StoredPageBuilder::finish(std::string_view meeting_id) && {
  auto page = std::move(m_page);
  page.meeting_id = std::string(meeting_id);
  page.text = stored_page_text(page);
  // Pagination comes from the requested window, the number of words on the page and the total
  // counted across all lists.
  page.pagination = page_pagination(m_offset, m_limit, page.words.size(), m_total);
  return page;
}

TranscriptPage detail::page_from_rows(std::string_view meeting_id,
                                      const std::vector<db_app::SessionTranscriptRow> &rows,
                                      std::uint32_t offset, std::uint32_t limit) {
  StoredPageBuilder builder(offset, limit);
  for (const auto &row : rows) {
    (void)builder.add(row.id, row.words_json);
  }
  return to_transcript_page(std::move(builder).finish(meeting_id));
}

TranscriptPage to_transcript_page(const StoredTranscriptPage &page) {
  TranscriptPage out;
  out.meeting_id = page.meeting_id;
  out.text = page.text;
  out.words.reserve(page.words.size());
  for (const auto &word : page.words) {
    // The scanner has checked every element, so the parse cannot fail.
    auto value = parse_json_text(page.element(word));
    // If the parse ever failed, the word would be a null value tagged with its transcript.
    out.words.push_back(detail::tagged_word(value ? std::move(*value) : nlohmann::json(),
                                            page.transcript_ids[word.transcript]));
  }
  out.pagination = page.pagination;
  return out;
}

void append_page_json(std::string &out, const StoredTranscriptPage &page) {
  // The members before the words, written by the JSON writer with an empty
  // word list; "words" sorts last, so the list is written in place of that
  // empty one.
  nlohmann::json head = nlohmann::json::object();
  head["meeting_id"] = page.meeting_id;
  head["pagination"] = to_json<nlohmann::json>(page.pagination);
  head["text"] = page.text;
  head["words"] = nlohmann::json::array();
  const auto text = head.dump();
  out.reserve(out.size() + text.size() + page.word_texts.size() + 32 * page.words.size());
  // The dump ends in "[]}" because "words" is the last key of the sorted object and its array is
  // empty.
  out.append(text, 0, text.size() - 3); // without "[]}"
  out.push_back('[');
  // A tag is built once for each run of words from the same transcript, instead of once per word.
  std::optional<detail::WordTag> tag;
  std::size_t tag_of = 0;
  for (std::size_t i = 0; i < page.words.size(); ++i) {
    const auto &word = page.words[i];
    if (!tag || tag_of != word.transcript) {
      tag.emplace(page.transcript_ids[word.transcript]);
      tag_of = word.transcript;
    }
    if (i > 0) {
      out.push_back(',');
    }
    detail::append_tagged_element(out, page.element(word), *tag, detail::JsonForm::compact, 0);
  }
  out.append("]}");
}

std::expected<StoredTranscriptPage, Error>
get_stored_transcript_page(const db_core::Db &db, GetMeetingTranscriptInput input) {
  const db_app::MeetingId id(input.meeting_id);
  auto session = db_app::get_session(db.pool, id).get();
  if (!session) {
    return std::unexpected(Error::load_meeting(std::move(session.error())));
  }
  if (!session->has_value()) {
    return std::unexpected(Error::meeting_not_found(input.meeting_id));
  }
  const auto offset = input.offset.value_or(0);
  const auto limit = detail::clamp_word_limit(input.limit.value_or(k_default_word_limit));
  // The words are scanned on the connection's worker where SQLite holds them,
  // this thread checking the second half of each long list meanwhile; only
  // the page's words are copied out.
  auto helper = std::make_shared<detail::WaitingHelper>();
  auto builder = std::make_shared<detail::StoredPageBuilder>(offset, limit, helper.get());
  // Shared pointers keep the builder, helper and result alive for as long as the callbacks hold
  // them.
  auto ended = std::make_shared<std::optional<std::expected<std::size_t, db_core::Error>>>();
  db_app::visit_session_transcripts(
      db.pool, id,
      [builder, helper](db_app::SessionTranscriptRow &&row, std::string_view words) {
        // The return reports whether this row's words passed the scan.
        return builder->add(row.id, words) ? db_app::WordsUtf8::proven
                                           : db_app::WordsUtf8::unchecked;
      },
      [helper, ended](std::expected<std::size_t, db_core::Error> result) {
        *ended = std::move(result);
        // The result is stored before finish, so serve returns only once it can be read.
        helper->finish();
      });
  // serve blocks this thread, doing helper work, until the end callback calls finish.
  helper->serve();
  // The end callback has already set the result before finish, so the optional holds a value here.
  auto &read = **ended;
  if (!read) {
    return std::unexpected(Error::load_transcript(std::move(read.error())));
  }
  return std::move(*builder).finish(input.meeting_id);
}

} // namespace ovrin::agent_access
