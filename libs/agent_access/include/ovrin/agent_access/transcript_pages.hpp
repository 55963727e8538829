#pragma once

// Pages of a meeting's words across all its transcripts, by word offset. Each
// word object of a page carries the `transcript_id` of its transcript; the
// page's text has one paragraph per run of words of one transcript. Pages hold
// at most 500 words (default 200, 0 counts as 1); `total` counts every word of
// the meeting and `next_offset` is offset + returned (saturating at
// 4294967295) while words remain.

#include "ovrin/agent_access/error.hpp"
#include "ovrin/agent_access/inputs.hpp"
#include "ovrin/agent_access/records.hpp"
#include "ovrin/db_core/db.hpp"

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

namespace ovrin::agent_access {

inline constexpr std::uint32_t k_default_word_limit = 200;
inline constexpr std::uint32_t k_max_word_limit = 500;

// One page of the live meeting's words. Checks the meeting first: "load
// meeting" when that read fails, not found for an id of no live meeting; then
// reads the transcripts ("load transcript" on failure). Every word is counted
// but only the page's words are built as values. Blocking; safe to call from
// any number of threads at once.
[[nodiscard]] std::expected<TranscriptPage, Error>
get_meeting_transcript(const db_core::Db &db, GetMeetingTranscriptInput input);

// The page of the given transcripts' words from `offset`, at most `limit`
// (clamped to 1..500) words. Pure; cannot fail; the transcripts are not changed.
[[nodiscard]] TranscriptPage transcript_page(std::string_view meeting_id,
                                             const std::vector<Transcript> &transcripts,
                                             std::uint32_t offset, std::uint32_t limit);

} // namespace ovrin::agent_access
