/*
 * Pins the exact SQL text and bound parameters of the statement builders: the session list with
 * its optional search and series filters, and the per-meeting reads of a session, its note,
 * documents, participants, action items and transcripts. Comparisons are on whole strings, so any
 * change in a builder's wording or whitespace fails here. Parameters are compared as
 * db_core::Param values, integers as std::int64_t and texts as std::string.
 */
#include "statements.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovrin::db_app::detail {
namespace {

using db_core::Param;
using P = std::vector<Param>;

// Shared head of every list statement; the filters follow it as a WHERE clause that always
// excludes deleted sessions.
const std::string k_list_head = R"(
    SELECT id, title, title_is_default, kind, status, created_at, updated_at, started_at,
           ended_at, series_id
    FROM sessions
)";
// Sessions sort by started_at, falling back to created_at when started_at is empty or NULL, then
// by created_at and id so that ties keep a fixed order; limit and offset are always the last two
// parameters.
const std::string k_list_order =
    " ORDER BY COALESCE(NULLIF(started_at, ''), created_at) DESC, created_at DESC, id DESC LIMIT ? "
    "OFFSET ?";
// The search text is bound twice, once for title and once for id, and matched case-insensitively
// as a substring with instr, so a "%" is a literal character and not a LIKE wildcard.
const std::string k_search =
    " AND (instr(lower(title), lower(?)) > 0 OR instr(lower(id), lower(?)) > 0)";

TEST(Statements, ListSessionsTextsAndParameters) {
  struct Case {
    const char *name;
    std::optional<std::string_view> search;
    std::optional<std::string_view> series;
    std::uint32_t limit;
    std::uint32_t offset;
    std::string sql;
    P params;
  };
  // The search is trimmed, so "  Plan" with trailing blanks binds "Plan", and a search that trims
  // to nothing adds no clause. The series is bound as given, untrimmed, and even an empty series
  // adds its clause. A limit above 500 is capped to 500 while 0 stays 0, and the offset is widened
  // to 64 bits, so 4294967295 passes unchanged.
  const std::vector<Case> cases = {
      {"no filter", std::nullopt, std::nullopt, 21, 0,
       k_list_head + " WHERE deleted_at IS NULL" + k_list_order,
       P{std::int64_t{21}, std::int64_t{0}}},
      {"both filters", "  Plan \xe3\x80\x80", "s-1", 201, 40,
       k_list_head + " WHERE deleted_at IS NULL" + k_search + " AND series_id = ?" + k_list_order,
       P{std::string("Plan"), std::string("Plan"), std::string("s-1"), std::int64_t{201},
         std::int64_t{40}}},
      {"blank search, empty series", " \t\xc2\xa0\n", "", 0, 4294967295U,
       k_list_head + " WHERE deleted_at IS NULL AND series_id = ?" + k_list_order,
       P{std::string(""), std::int64_t{0}, std::int64_t{4294967295}}},
      {"series untrimmed, limit capped", "%", " s-1", 1000, 0,
       k_list_head + " WHERE deleted_at IS NULL" + k_search + " AND series_id = ?" + k_list_order,
       P{std::string("%"), std::string("%"), std::string(" s-1"), std::int64_t{500},
         std::int64_t{0}}},
      {"limit at the cap", std::nullopt, std::nullopt, 500, 3,
       k_list_head + " WHERE deleted_at IS NULL" + k_list_order,
       P{std::int64_t{500}, std::int64_t{3}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Parameters follow clause order: the search twice, then the series, then limit and offset.
    const auto statement = list_sessions_statement(c.search, c.series, c.limit, c.offset);
    EXPECT_EQ(statement.sql, c.sql);
    EXPECT_EQ(statement.params, c.params);
  }
}

TEST(Statements, MeetingStatementTexts) {
  const std::string document_head = R"(
    SELECT document.id, document.workspace_id, document.session_id, document.kind,
           document.template_id, document.title, document.body_format, document.body,
           document.source_hash, document.generation_metadata_json, document.sort_order,
           document.created_by, document.updated_by, document.created_at, document.updated_at
    FROM session_documents AS document
    JOIN sessions AS session ON session.id = document.session_id AND session.deleted_at IS NULL
)";
  // statement is built while the case list is constructed, and id_params counts the "?"
  // placeholders, each expected to hold the id.
  struct Case {
    const char *name;
    db_core::Statement statement;
    std::string sql;
    std::size_t id_params;
  };
  // The id carries spaces and a quote to show that it is neither trimmed nor written into the SQL
  // text, only bound as a parameter.
  const MeetingId id(" m'1 ");
  // Every statement joins sessions, so child rows of a deleted session are hidden even when they
  // are not deleted themselves. The note read binds the id twice, for the session filter and to
  // sort first a document whose id equals it. Participants take the human's name and email unless
  // those are empty, fill missing job title and organization fields with empty text, and leave out
  // the source 'excluded'.
  const std::vector<Case> cases = {
      {"get_session", get_session_statement(id), R"(
    SELECT id, workspace_id, owner_user_id, title, title_is_default, kind, status, created_at,
           updated_at, started_at, ended_at, timezone, language, event_id, external_event_id,
           external_provider, series_id, source_apps_json, event_json, folder_path, slug,
           metadata_json
    FROM sessions
 WHERE id = ? AND deleted_at IS NULL LIMIT 1)",
       1},
      {"get_session_note", get_session_note_statement(id),
       document_head +
           R"( WHERE document.session_id = ? AND document.kind = 'note' AND document.deleted_at IS NULL
          ORDER BY CASE WHEN document.id = ? THEN 0 ELSE 1 END, document.created_at, document.id LIMIT 1)",
       2},
      {"list_session_documents", list_session_documents_statement(id),
       document_head + R"( WHERE document.session_id = ? AND document.deleted_at IS NULL
          ORDER BY document.sort_order, document.created_at, document.id)",
       1},
      {"list_session_participants", list_session_participants_statement(id), R"(
    SELECT participant.id, participant.workspace_id, participant.owner_user_id,
           participant.session_id, participant.human_id,
           COALESCE(NULLIF(human.name, ''), participant.display_name) AS display_name,
           COALESCE(NULLIF(human.email, ''), participant.email) AS email,
           participant.role, participant.source, COALESCE(human.job_title, '') AS job_title,
           COALESCE(human.organization_id, '') AS organization_id,
           COALESCE(organization.name, '') AS organization_name, participant.metadata_json,
           participant.created_at, participant.updated_at
    FROM session_participants AS participant
    JOIN sessions AS session ON session.id = participant.session_id AND session.deleted_at IS NULL
    LEFT JOIN humans AS human ON human.id = participant.human_id AND human.deleted_at IS NULL
    LEFT JOIN organizations AS organization
      ON organization.id = human.organization_id AND organization.deleted_at IS NULL
 WHERE participant.session_id = ? AND participant.deleted_at IS NULL AND participant.source <> 'excluded'
          ORDER BY participant.created_at, participant.id)",
       1},
      {"list_session_action_items", list_session_action_items_statement(id), R"(
    SELECT action_item.id, action_item.workspace_id, action_item.session_id,
           action_item.source_type, action_item.source_id, action_item.source_order,
           action_item.assignee_human_id, action_item.status, action_item.text,
           action_item.body_json, action_item.due_at, action_item.completed_at,
           action_item.created_by, action_item.updated_by, action_item.metadata_json,
           action_item.created_at, action_item.updated_at
    FROM action_items AS action_item
    JOIN sessions AS session ON session.id = action_item.session_id AND session.deleted_at IS NULL
 WHERE action_item.session_id = ? AND action_item.deleted_at IS NULL
          ORDER BY action_item.source_order, action_item.created_at, action_item.id)",
       1},
      {"list_session_transcripts", list_session_transcripts_statement(id), R"(
    SELECT transcript.id, transcript.workspace_id, transcript.owner_user_id,
           transcript.session_id, transcript.source, transcript.provider, transcript.model,
           transcript.language, transcript.started_at_ms, transcript.ended_at_ms,
           transcript.audio_attachment_id, transcript.memo, transcript.words_json,
           transcript.speaker_hints_json, transcript.metadata_json, transcript.created_at,
           transcript.updated_at
    FROM transcripts AS transcript
    JOIN sessions AS session ON session.id = transcript.session_id AND session.deleted_at IS NULL
 WHERE transcript.session_id = ? AND transcript.deleted_at IS NULL
          ORDER BY transcript.started_at_ms, transcript.created_at, transcript.id)",
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The SQL must match byte for byte, including its leading newline and indentation.
    EXPECT_EQ(c.statement.sql, c.sql);
    // The id is bound exactly as given, once per "?", every time the one
    // shared copy.
    EXPECT_EQ(c.statement.params, P(c.id_params, id.text()));
  }
}

} // namespace
} // namespace ovrin::db_app::detail
