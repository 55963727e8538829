#pragma once

#include "ovrin/agent_access/records.hpp"
#include "ovrin/db_app/session_types.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ovrin::agent_access::detail {

// Builds one page from stored word lists handed over one transcript at a
// time: every list is checked and counted by the scanner, and only the page's
// elements are parsed. `limit` must be clamped already. One thread at a time.
class StoredPageBuilder {
public:
  StoredPageBuilder(std::uint32_t offset, std::uint32_t limit) : m_offset(offset), m_limit(limit) {}

  // Adds the words of one transcript. False when `words_json` is not a JSON
  // array by the reading rules of Transcript::from; it then adds no words.
  bool add(std::string_view transcript_id, std::string_view words_json);

  // The page with what was added.
  [[nodiscard]] TranscriptPage finish(std::string_view meeting_id) &&;

private:
  std::uint32_t m_offset;
  std::uint32_t m_limit;
  std::uint64_t m_total = 0;
  std::vector<nlohmann::json> m_words;
};

// The page that transcript_page gives for the rows converted by
// Transcript::from, built without the values of the words outside the page.
// `limit` must be clamped already.
[[nodiscard]] TranscriptPage page_from_rows(std::string_view meeting_id,
                                            const std::vector<db_app::SessionTranscriptRow> &rows,
                                            std::uint32_t offset, std::uint32_t limit);

} // namespace ovrin::agent_access::detail
