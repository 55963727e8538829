/*
 * Writes a meeting as compact JSON by hand, with keys in ascending byte order to match the sorted
 * output of the generic form. append_generic_json opens an object through Members and writes each
 * scalar directly. Nested documents, participants and action items go through append_document,
 * append_participant and append_action_item, and append_list wraps each vector. Every step returns
 * false as soon as a string is not valid UTF-8, leaving out partly written; numbers and booleans
 * cannot fail.
 */
#include "ovrin/agent_access/json_writer.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

namespace ovrin::agent_access {

namespace {

// Writes the members of one compact object in the order they are given,
// which the callers keep in ascending byte order of the keys, as the generic
// form sorts them. Every writer returns false on text that is not UTF-8.
class Members {
public:
  explicit Members(std::string &out) : m_out(out) { m_out.push_back('{'); }

  // Key names are appended raw, unescaped, so callers pass only literal names that need no
  // escaping. The buffer is returned so that the value's writer can append straight after the
  // colon.
  std::string &key(std::string_view name) {
    // A comma goes before every member except the first.
    if (m_count++ > 0) {
      m_out.push_back(',');
    }
    m_out.push_back('"');
    m_out.append(name);
    m_out.append("\":");
    return m_out;
  }

  [[nodiscard]] bool text(std::string_view name, std::string_view value) {
    return append_json_string(key(name), value);
  }

  [[nodiscard]] bool optional_text(std::string_view name, const std::optional<std::string> &value) {
    if (!value) {
      key(name).append("null");
      return true;
    }
    return text(name, *value);
  }

  void boolean(std::string_view name, bool value) { key(name).append(value ? "true" : "false"); }

  void integer(std::string_view name, std::int64_t value) {
    // 24 bytes hold the longest int64 text, -9223372036854775808, which is 20 characters.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    key(name).append(digits, end);
  }

  void close() { m_out.push_back('}'); }

private:
  std::string &m_out;
  std::size_t m_count = 0;
};

bool append_document(std::string &out, const Document &document) {
  Members m(out);
  // The && chain stops at the first failing string. Its order is the output order, so rearranging
  // it changes the key order.
  const bool ok = m.text("created_at", document.created_at) && m.text("id", document.id) &&
                  m.text("kind", document.kind) && m.text("markdown", document.markdown);
  if (!ok) {
    return false;
  }
  // sort_order falls between markdown and template_id in byte order, which is why it splits the
  // chain.
  m.integer("sort_order", document.sort_order);
  if (!(m.text("template_id", document.template_id) && m.text("title", document.title) &&
        m.text("updated_at", document.updated_at))) {
    return false;
  }
  m.close();
  return true;
}

bool append_participant(std::string &out, const Participant &participant) {
  Members m(out);
  if (!(m.text("display_name", participant.display_name) && m.text("email", participant.email) &&
        m.text("human_id", participant.human_id) && m.text("job_title", participant.job_title) &&
        m.text("organization_id", participant.organization_id) &&
        m.text("organization_name", participant.organization_name) &&
        m.text("role", participant.role))) {
    return false;
  }
  m.close();
  return true;
}

bool append_action_item(std::string &out, const ActionItem &item) {
  Members m(out);
  if (!(m.text("assignee_human_id", item.assignee_human_id) &&
        m.optional_text("completed_at", item.completed_at) && m.text("due_at", item.due_at) &&
        m.text("id", item.id) && m.text("status", item.status) && m.text("text", item.text))) {
    return false;
  }
  m.close();
  return true;
}

template <typename Record, typename Append>
bool append_list(std::string &out, const std::vector<Record> &records, Append append) {
  out.push_back('[');
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) {
      out.push_back(',');
    }
    if (!append(out, records[i])) {
      return false;
    }
  }
  out.push_back(']');
  return true;
}

} // namespace

bool append_generic_json(std::string &out, const Meeting &meeting) {
  Members m(out);
  // action_items comes first because it sorts lowest. key runs before append_list, so the key is
  // already in out when the list is written.
  if (!(append_list(m.key("action_items"), meeting.action_items, append_action_item) &&
        m.text("created_at", meeting.created_at) && m.text("ended_at", meeting.ended_at) &&
        m.text("id", meeting.id) && m.text("kind", meeting.kind) &&
        m.text("language", meeting.language))) {
    return false;
  }
  // A missing note is written as null rather than being left out.
  auto &note = m.key("note");
  if (!meeting.note) {
    note.append("null");
  } else if (!append_document(note, *meeting.note)) {
    return false;
  }
  if (!(append_list(m.key("participants"), meeting.participants, append_participant) &&
        m.text("series_id", meeting.series_id) && m.text("started_at", meeting.started_at) &&
        m.text("status", meeting.status) &&
        append_list(m.key("summaries"), meeting.summaries, append_document) &&
        m.text("timezone", meeting.timezone) && m.text("title", meeting.title))) {
    return false;
  }
  // title_is_default follows title because it shares that prefix and is longer.
  m.boolean("title_is_default", meeting.title_is_default);
  if (!m.text("updated_at", meeting.updated_at)) {
    return false;
  }
  m.close();
  return true;
}

} // namespace ovrin::agent_access
