/*
 * Turns the agent records into JSON objects, for both nlohmann::json and nlohmann::ordered_json,
 * through one to_json template per record, explicitly instantiated for both types at the end.
 * Nested records go through list and to_json recursively, held generic JSON values through values,
 * and optional scalars through optional_value. With ordered_json the output keys follow the order
 * of the assignments in each function; with nlohmann::json they come out sorted whatever that
 * order. Meeting and MeetingExport share put_meeting_members, so an export is a meeting object
 * with one more key, transcripts.
 */
#include "ovrin/agent_access/json_forms.hpp"

#include <optional>
#include <vector>

namespace ovrin::agent_access {

namespace {

// An empty optional becomes JSON null rather than a missing key, so the key is still present in
// the output; for example a Pagination with no total writes "total": null.
template <typename Json, typename T> Json optional_value(const std::optional<T> &value) {
  return value ? Json(*value) : Json(nullptr);
}

// Each record is converted with the same Json type as the outer value, so ordered and unordered
// forms never mix in one output.
template <typename Json, typename Record> Json list(const std::vector<Record> &records) {
  Json out = Json::array();
  for (const auto &record : records) {
    out.push_back(to_json<Json>(record));
  }
  return out;
}

// Held JSON values are generic values; converting one into the direct form
// walks its objects in their sorted order, so the keys stay sorted there too.
template <typename Json> Json values(const std::vector<nlohmann::json> &held) {
  // An empty vector still yields [], not null.
  Json out = Json::array();
  for (const auto &value : held) {
    out.push_back(Json(value));
  }
  return out;
}

// Writes into an existing object so that to_json for MeetingExport can add transcripts after these
// keys; a key added here appears in the output of both records.
template <typename Json> void put_meeting_members(Json &out, const Meeting &meeting) {
  out["id"] = meeting.id;
  out["title"] = meeting.title;
  out["title_is_default"] = meeting.title_is_default;
  out["kind"] = meeting.kind;
  out["status"] = meeting.status;
  out["created_at"] = meeting.created_at;
  out["updated_at"] = meeting.updated_at;
  out["started_at"] = meeting.started_at;
  out["ended_at"] = meeting.ended_at;
  out["timezone"] = meeting.timezone;
  out["language"] = meeting.language;
  out["series_id"] = meeting.series_id;
  // A missing note becomes null, while the summaries, participants and action items below are
  // always arrays, empty when the vectors are empty.
  out["note"] = meeting.note ? to_json<Json>(*meeting.note) : Json(nullptr);
  out["summaries"] = list<Json>(meeting.summaries);
  out["participants"] = list<Json>(meeting.participants);
  out["action_items"] = list<Json>(meeting.action_items);
}

} // namespace

template <typename Json> Json to_json(const Document &document) {
  Json out = Json::object();
  out["id"] = document.id;
  out["kind"] = document.kind;
  out["template_id"] = document.template_id;
  out["title"] = document.title;
  out["markdown"] = document.markdown;
  out["sort_order"] = document.sort_order;
  out["created_at"] = document.created_at;
  out["updated_at"] = document.updated_at;
  return out;
}

template <typename Json> Json to_json(const ActionItem &item) {
  Json out = Json::object();
  out["id"] = item.id;
  out["assignee_human_id"] = item.assignee_human_id;
  out["status"] = item.status;
  out["text"] = item.text;
  out["due_at"] = item.due_at;
  out["completed_at"] = optional_value<Json>(item.completed_at);
  return out;
}

template <typename Json> Json to_json(const Participant &participant) {
  Json out = Json::object();
  out["human_id"] = participant.human_id;
  out["display_name"] = participant.display_name;
  out["email"] = participant.email;
  out["role"] = participant.role;
  out["job_title"] = participant.job_title;
  out["organization_id"] = participant.organization_id;
  out["organization_name"] = participant.organization_name;
  return out;
}

template <typename Json> Json to_json(const Transcript &transcript) {
  Json out = Json::object();
  out["id"] = transcript.id;
  out["source"] = transcript.source;
  out["provider"] = transcript.provider;
  out["model"] = transcript.model;
  out["language"] = transcript.language;
  out["started_at_ms"] = transcript.started_at_ms;
  out["ended_at_ms"] = optional_value<Json>(transcript.ended_at_ms);
  out["memo"] = transcript.memo;
  out["text"] = transcript.text;
  out["words"] = values<Json>(transcript.words);
  out["speaker_hints"] = values<Json>(transcript.speaker_hints);
  return out;
}

// total and next_offset may be absent and then read null; offset, limit and returned are always
// written as they are.
template <typename Json> Json to_json(const Pagination &pagination) {
  Json out = Json::object();
  out["offset"] = pagination.offset;
  out["limit"] = pagination.limit;
  out["returned"] = pagination.returned;
  out["total"] = optional_value<Json>(pagination.total);
  out["next_offset"] = optional_value<Json>(pagination.next_offset);
  return out;
}

template <typename Json> Json to_json(const Meeting &meeting) {
  Json out = Json::object();
  put_meeting_members(out, meeting);
  return out;
}

template <typename Json> Json to_json(const MeetingListItem &item) {
  Json out = Json::object();
  out["id"] = item.id;
  out["title"] = item.title;
  out["title_is_default"] = item.title_is_default;
  out["kind"] = item.kind;
  out["status"] = item.status;
  out["created_at"] = item.created_at;
  out["updated_at"] = item.updated_at;
  out["started_at"] = item.started_at;
  out["ended_at"] = item.ended_at;
  out["series_id"] = item.series_id;
  return out;
}

template <typename Json> Json to_json(const MeetingPage &page) {
  Json out = Json::object();
  out["meetings"] = list<Json>(page.meetings);
  out["pagination"] = to_json<Json>(page.pagination);
  return out;
}

// The meeting's members are written first, so with ordered_json transcripts is the last key.
template <typename Json> Json to_json(const MeetingExport &meeting_export) {
  Json out = Json::object();
  put_meeting_members(out, meeting_export.meeting);
  out["transcripts"] = list<Json>(meeting_export.transcripts);
  return out;
}

template <typename Json> Json to_json(const TranscriptPage &page) {
  Json out = Json::object();
  out["meeting_id"] = page.meeting_id;
  out["text"] = page.text;
  out["words"] = values<Json>(page.words);
  out["pagination"] = to_json<Json>(page.pagination);
  return out;
}

// Explicit instantiation definitions: the templates are defined only in this file, so a record
// type converted elsewhere needs its line below for both Json types, or the program fails to link.
#define OVRIN_JSON_FORMS(Record)                                                                   \
  template nlohmann::json to_json<nlohmann::json>(const Record &);                                 \
  template nlohmann::ordered_json to_json<nlohmann::ordered_json>(const Record &);

OVRIN_JSON_FORMS(Document)
OVRIN_JSON_FORMS(ActionItem)
OVRIN_JSON_FORMS(Participant)
OVRIN_JSON_FORMS(Transcript)
OVRIN_JSON_FORMS(Pagination)
OVRIN_JSON_FORMS(Meeting)
OVRIN_JSON_FORMS(MeetingListItem)
OVRIN_JSON_FORMS(MeetingPage)
OVRIN_JSON_FORMS(MeetingExport)
OVRIN_JSON_FORMS(TranscriptPage)

#undef OVRIN_JSON_FORMS

} // namespace ovrin::agent_access
