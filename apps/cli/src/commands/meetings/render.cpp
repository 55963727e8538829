/*
 * Builds the plain-text views: a padded table for meeting lists and markdown sections for
 * documents. Widths and truncation count characters through the text helpers rather than bytes, so
 * titles with multi-byte characters still line up.
 */
#include "commands/meetings/render.hpp"

#include "ovrin/text/utf8.hpp"
#include "ovrin/text/whitespace.hpp"

#include <algorithm>

namespace ovrin::commands::meetings {

namespace {

constexpr std::size_t k_date_width = 24;
constexpr std::size_t k_min_title_width = 5;
constexpr std::size_t k_max_title_width = 48;

// `text` followed by spaces up to `width` characters.
void append_padded(std::string &out, std::string_view text, std::size_t width) {
  out.append(text);
  // Padding counts characters; a text already at or over the width gets none, so callers truncate
  // first to keep columns aligned.
  const std::size_t count = text::char_count(text);
  if (count < width)
    out.append(width - count, ' ');
}

} // namespace

std::string truncate(std::string_view text, std::size_t max) {
  if (text::char_count(text) <= max)
    return std::string(text);
  // With max 5 and a 7-character title, 4 characters are kept plus the ellipsis, 5 in all.
  // `char_prefix_bytes` gives the byte length, so no multi-byte character is split. `max - 1` is
  // unsigned, which is why `max` must be at least 1.
  std::string out(text.substr(0, text::char_prefix_bytes(text, max - 1)));
  out.append("\xE2\x80\xA6");
  return out;
}

std::string render_list(const std::vector<agent_access::MeetingListItem> &meetings) {
  if (meetings.empty())
    return "No meetings found.";
  std::size_t width = 0;
  for (const auto &item : meetings)
    width = std::max(width, text::char_count(item.title));
  // If the longest title has 3 characters, the width becomes 5 so the TITLE header fits. If it has
  // 60, the width becomes 48 and longer titles are truncated.
  width = std::clamp(width, k_min_title_width, k_max_title_width);

  std::string out;
  append_padded(out, "DATE", k_date_width);
  out.append("  ");
  append_padded(out, "TITLE", width);
  out.append("  ID");
  for (const auto &item : meetings) {
    out.push_back('\n');
    const std::string &date = item.started_at.empty() ? item.created_at : item.started_at;
    append_padded(out, truncate(date, k_date_width), k_date_width);
    out.append("  ");
    append_padded(out, truncate(item.title.empty() ? "Untitled" : item.title, width), width);
    out.append("  ");
    out.append(item.id);
  }
  return out;
}

std::string render_documents(const std::vector<agent_access::Document> &documents) {
  std::string out;
  for (const auto &document : documents) {
    const std::string_view body = text::trim(document.markdown);
    if (body.empty())
      continue;
    const std::string_view title = text::trim(document.title);
    // A separator is added only between sections, so skipped documents leave no extra blank lines.
    if (!out.empty())
      out.append("\n\n");
    out.append("## ");
    out.append(title.empty() ? std::string_view("Summary") : title);
    out.append("\n\n");
    out.append(body);
  }
  return out;
}

} // namespace ovrin::commands::meetings
