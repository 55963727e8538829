/*
 * Writes a stored meeting export as JSON, in compact or pretty form. append_export_json renders
 * the meeting through the generic ordered form into a scratch string. It cuts off that object's
 * closing newline, indent and brace, then appends a transcripts member built by append_transcript.
 * Each transcript's members follow the record's field order rather than sorted order. Its word
 * list is copied element by element from the stored JSON, and its speaker hints are wrapped in an
 * ordered array. depth is the indent level of the object being written, and each nested value is
 * written at depth + 1.
 */
#include "ovrin/agent_access/json_array_scan.hpp"
#include "ovrin/agent_access/json_forms.hpp"
#include "ovrin/agent_access/stored_export.hpp"

#include "stored_words.hpp"

namespace ovrin::agent_access {

namespace {

using detail::append_newline;
using detail::append_value;
using detail::JsonForm;
using Ordered = nlohmann::ordered_json;

void append_key(std::string &out, std::string_view key, JsonForm form) {
  out.push_back('"');
  out.append(key);
  // The pretty form puts a space after the colon; the compact form does not.
  out.append(form == JsonForm::pretty ? "\": " : "\":");
}

// Writes `"key": value` members of one object in the record's field order.
class Members {
public:
  Members(std::string &out, JsonForm form, int depth) : m_out(out), m_form(form), m_depth(depth) {
    m_out.push_back('{');
  }

  // Starts the next member and returns where its value goes.
  std::string &key(std::string_view key) {
    // A comma goes before every member except the first.
    if (m_count++ > 0) {
      m_out.push_back(',');
    }
    // Member lines are indented one level deeper than the braces, and close indents at the
    // object's own depth.
    append_newline(m_out, m_form, m_depth + 1);
    append_key(m_out, key, m_form);
    return m_out;
  }

  template <typename T> void scalar(std::string_view name, const T &value) {
    // Each scalar is converted to ordered_json and written by the shared value writer at the
    // member's depth.
    append_value(key(name), Ordered(value), m_form, m_depth + 1);
  }

  void close() {
    append_newline(m_out, m_form, m_depth);
    m_out.push_back('}');
  }

private:
  std::string &m_out;
  JsonForm m_form;
  int m_depth;
  std::size_t m_count = 0;
};

void append_words(std::string &out, std::string_view words_json, JsonForm form, int depth) {
  const auto start = out.size();
  out.push_back('[');
  std::size_t count = 0;
  (void)for_each_json_array_element(words_json, [&](std::size_t, std::string_view element) {
    if (count++ > 0) {
      out.push_back(',');
    }
    append_newline(out, form, depth + 1);
    detail::append_element(out, element, form, depth + 1);
  });
  // When there are no elements, everything written since the bracket is replaced by "[]", so an
  // empty list has no inner newline.
  if (count == 0) {
    out.resize(start);
    out.append("[]");
    return;
  }
  append_newline(out, form, depth);
  out.push_back(']');
}

void append_transcript(std::string &out, const StoredTranscript &transcript, JsonForm form,
                       int depth) {
  Members members(out, form, depth);
  members.scalar("id", transcript.id);
  members.scalar("source", transcript.source);
  members.scalar("provider", transcript.provider);
  members.scalar("model", transcript.model);
  members.scalar("language", transcript.language);
  members.scalar("started_at_ms", transcript.started_at_ms);
  // A missing end time is written as null.
  append_value(members.key("ended_at_ms"),
               transcript.ended_at_ms ? Ordered(*transcript.ended_at_ms) : Ordered(nullptr), form,
               depth + 1);
  members.scalar("memo", transcript.memo);
  members.scalar("text", transcript.text);
  append_words(members.key("words"), transcript.words_json, form, depth + 1);
  // Held values keep their sorted keys inside the direct form.
  Ordered hints = Ordered::array();
  for (const auto &hint : transcript.speaker_hints) {
    hints.push_back(Ordered(hint));
  }
  append_value(members.key("speaker_hints"), hints, form, depth + 1);
  members.close();
}

} // namespace

void append_export_json(std::string &out, const StoredMeetingExport &record, JsonLayout layout,
                        int depth) {
  const auto form = layout == JsonLayout::pretty ? JsonForm::pretty : JsonForm::compact;
  // The meeting's members come first, written by its own form without the
  // object's end; the transcripts follow as the last member.
  std::string head;
  append_value(head, to_json<Ordered>(record.meeting), form, depth);
  // This is the number of bytes to drop from the meeting's text. The compact form ends in a lone
  // brace. The pretty form ends in a newline, 2 * depth spaces and a brace; for example, depth 1
  // drops 2 + 2 = 4 bytes.
  const std::size_t end = form == JsonForm::pretty ? 2 + static_cast<std::size_t>(2 * depth) : 1;
  out.append(head, 0, head.size() - end);
  // Frees the scratch copy before the transcripts are written.
  head = std::string();
  out.push_back(',');
  append_newline(out, form, depth + 1);
  append_key(out, "transcripts", form);
  // An empty transcript list is written inline as "[]", with no newline.
  if (record.transcripts.empty()) {
    out.append("[]");
  } else {
    out.push_back('[');
    for (std::size_t i = 0; i < record.transcripts.size(); ++i) {
      if (i > 0) {
        out.push_back(',');
      }
      append_newline(out, form, depth + 2);
      append_transcript(out, record.transcripts[i], form, depth + 2);
    }
    append_newline(out, form, depth + 1);
    out.push_back(']');
  }
  append_newline(out, form, depth);
  out.push_back('}');
}

} // namespace ovrin::agent_access
