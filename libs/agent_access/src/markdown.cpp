/*
 * Renders meetings and meeting exports as Markdown. Meeting::to_markdown builds a list of blocks
 * and joins them with blank lines: a title heading, a bullet list of facts, then sections for the
 * note, each summary and the action items. push_section drops any section whose body is blank
 * after trimming. The export form appends the non-blank transcript texts under a single Transcript
 * heading. The without_automatic_title helpers clear a title flagged as default, so the heading
 * falls back to "Untitled meeting".
 */
#include "ovrin/agent_access/markdown.hpp"

#include "ovrin/agent_access/records.hpp"
#include "ovrin/agent_access/stored_export.hpp"
#include "ovrin/text/whitespace.hpp"

#include <fmt/format.h>

namespace ovrin::agent_access {

namespace {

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

// Only these two statuses tick an action item's box; any other value, including an empty one,
// leaves it open.
bool is_finished(std::string_view status) { return status == "completed" || status == "done"; }

} // namespace

void push_section(std::vector<std::string> &blocks, std::string_view heading,
                  std::string_view body) {
  const auto trimmed = text::trim(body);
  if (trimmed.empty()) {
    return;
  }
  // The body is trimmed; for example, a note body of "  text\n" becomes "## Notes\n\ntext".
  blocks.push_back(fmt::format("## {}\n\n{}", heading, trimmed));
}

std::string Meeting::to_markdown() const {
  std::vector<std::string> blocks;
  const auto heading = text::trim(title);
  blocks.push_back(fmt::format("# {}", heading.empty() ? "Untitled meeting" : heading));

  std::vector<std::string> facts;
  facts.push_back(fmt::format("- ID: `{}`", id));
  // started_at is preferred. When it is empty, created_at is used, and if that is also empty the
  // line reads "- Date: ".
  facts.push_back(fmt::format("- Date: {}", started_at.empty() ? created_at : started_at));
  if (!series_id.empty()) {
    facts.push_back(fmt::format("- Series: `{}`", series_id));
  }
  std::vector<std::string> names;
  for (const auto &participant : participants) {
    // Participants whose names are blank after trimming are left out of the list.
    const auto name = text::trim(participant.display_name);
    if (!name.empty()) {
      names.emplace_back(name);
    }
  }
  if (!names.empty()) {
    facts.push_back(fmt::format("- Participants: {}", join(names, ", ")));
  }
  // The facts block is always present, because the ID line is always added.
  blocks.push_back(join(facts, "\n"));

  if (note) {
    push_section(blocks, "Notes", note->markdown);
  }
  for (const auto &summary : summaries) {
    const auto summary_title = text::trim(summary.title);
    // A summary with a blank title is headed "Summary". A summary with a blank body adds no
    // section.
    push_section(blocks, summary_title.empty() ? std::string_view("Summary") : summary_title,
                 summary.markdown);
  }
  if (!action_items.empty()) {
    std::vector<std::string> lines;
    for (const auto &item : action_items) {
      // Item text goes in as it stands, neither trimmed nor escaped. An item with empty text still
      // makes a non-blank line, so this section is never dropped.
      lines.push_back(fmt::format("- [{}] {}", is_finished(item.status) ? "x" : " ", item.text));
    }
    push_section(blocks, "Action items", join(lines, "\n"));
  }
  // The final trim removes any surrounding whitespace from the joined result.
  return std::string(text::trim(join(blocks, "\n\n")));
}

namespace {

// The meeting's Markdown, then a "## Transcript" section of the transcripts'
// non-blank texts (trimmed), each appended once where it stands.
template <typename Transcripts>
std::string export_markdown(const Meeting &meeting, const Transcripts &transcripts) {
  std::string out = meeting.to_markdown();
  bool first = true;
  for (const auto &transcript : transcripts) {
    const auto trimmed = text::trim(transcript.text);
    if (trimmed.empty()) {
      continue;
    }
    // The heading goes in only before the first non-blank transcript, so an export whose
    // transcripts are all blank gets no Transcript section.
    out += first ? "\n\n## Transcript\n\n" : "\n\n";
    first = false;
    out += trimmed;
  }
  return out;
}

} // namespace

std::string MeetingExport::to_markdown() const { return export_markdown(meeting, transcripts); }

std::string StoredMeetingExport::to_markdown() const {
  return export_markdown(meeting, transcripts);
}

Meeting Meeting::without_automatic_title(Meeting meeting) {
  if (meeting.title_is_default) {
    meeting.title.clear();
  }
  return meeting;
}

MeetingListItem MeetingListItem::without_automatic_title(MeetingListItem item) {
  if (item.title_is_default) {
    item.title.clear();
  }
  return item;
}

} // namespace ovrin::agent_access
