#pragma once

#include "array_split.hpp"

#include "ovrin/agent_access/records.hpp"
#include "ovrin/agent_access/stored_transcript_page.hpp"
#include "ovrin/agent_access/transcript_pages.hpp"
#include "ovrin/db_app/session_types.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ovrin::agent_access::detail {

// A page size as pages use it: 0 counts as 1, at most k_max_word_limit.
[[nodiscard]] inline std::uint32_t clamp_word_limit(std::uint32_t limit) noexcept {
  return std::clamp(limit, std::uint32_t{1}, k_max_word_limit);
}

// The pagination of a page of `returned` words from `offset` out of `total`;
// `limit` is the page size used.
[[nodiscard]] Pagination page_pagination(std::uint32_t offset, std::uint32_t limit,
                                         std::uint64_t returned, std::uint64_t total);

// The word as it stands in a page: an object gets the member "transcript_id"
// set to the transcript's id; any other value stays as it is.
[[nodiscard]] nlohmann::json tagged_word(nlohmann::json word, std::string_view transcript_id);

// Builds one page from stored word lists handed over one transcript at a
// time: every list is checked and counted by the scanner, and only the page's
// elements are copied. `limit` must be clamped already. One thread at a time.
class StoredPageBuilder {
public:
  // With a helper, long lists are checked by two threads (see
  // scan_json_array_helped).
  StoredPageBuilder(std::uint32_t offset, std::uint32_t limit, ScanHelper *helper = nullptr)
      : m_offset(offset), m_limit(limit), m_helper(helper) {}

  // Adds the words of one transcript. False when `words_json` is not a JSON
  // array by the reading rules of Transcript::from; it then adds no words.
  bool add(std::string_view transcript_id, std::string_view words_json);

  // The page with what was added.
  [[nodiscard]] StoredTranscriptPage finish(std::string_view meeting_id) &&;

private:
  std::uint32_t m_offset;
  std::uint32_t m_limit;
  ScanHelper *m_helper;
  std::uint64_t m_total = 0;
  StoredTranscriptPage m_page;
};

// The page that transcript_page gives for the rows converted by
// Transcript::from, built without the values of the words outside the page.
// `limit` must be clamped already.
[[nodiscard]] TranscriptPage page_from_rows(std::string_view meeting_id,
                                            const std::vector<db_app::SessionTranscriptRow> &rows,
                                            std::uint32_t offset, std::uint32_t limit);

} // namespace ovrin::agent_access::detail
