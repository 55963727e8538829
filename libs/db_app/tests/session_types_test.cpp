/*
 * Checks the functions that turn a db_core::Row into the session record types: read_session_row,
 * the document, action item, transcript and participant readers, and read_session_list_item. Each
 * test builds rows with make_row, which names every column, fills it with a predictable value and
 * then applies per-case changes, so a test states only the cells it cares about. The cases pin how
 * stored types map to fields. NULL becomes an empty string, zero, false or an absent optional. A
 * stored value of the wrong kind fails with a column_decode error whose full text is compared, and
 * an absent column fails with column_not_found.
 */
#include "ovrin/db_app/session_types.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ovrin::db_app {
namespace {

using db_core::Row;
using db_core::Value;

// null() returns a default-constructed Value, which the cases use as a stored SQL NULL; the other
// helpers fill only the member their type tag uses and zero the rest.
Value null() { return {}; }
Value integer(std::int64_t i) { return {Value::Type::integer, i, 0.0, {}}; }
Value real(double d) { return {Value::Type::real, 0, d, {}}; }
// Values view their bytes, as rows do while a sink runs; the texts live as
// long as the test program.
std::string_view stored(std::string s) {
  // A deque never moves its elements when one is appended at the end, so every view handed out
  // earlier stays valid; a vector could reallocate and leave those views dangling.
  static std::deque<std::string> texts;
  return texts.emplace_back(std::move(s));
}
// text and blob differ only in the type tag, which lets cases check that bytes stored as a blob
// are refused by a text field even when they would read as text.
Value text(std::string s) { return {Value::Type::text, 0, 0.0, stored(std::move(s))}; }
Value blob(std::string s) { return {Value::Type::blob, 0, 0.0, stored(std::move(s))}; }

using Cells = std::vector<std::pair<std::string, Value>>;

// A row with values named after their columns (text "<name>-v", or the
// integer 1 in the integer and boolean columns), then `changes` applied
// (replacing a column of the same name, or appending one; a null-typed value
// with the name "-x" removes the column x).
Row make_row(const std::vector<std::string> &names, const Cells &changes = {}) {
  // The names sit behind a shared pointer, as Row holds them, and are edited here before being
  // moved into the row, so names and values stay at matching indices throughout.
  auto columns = std::make_shared<std::vector<std::string>>();
  Row row;
  for (const auto &name : names) {
    columns->push_back(name);
    // These columns decode as integers or booleans, so a text default would make every row fail;
    // for example sort_order and started_at_ms get 1 while title gets "title-v".
    const bool is_integer = name == "title_is_default" || name == "sort_order" ||
                            name == "source_order" || name.ends_with("_ms");
    row.values.push_back(is_integer ? integer(1) : text(name + "-v"));
  }
  for (const auto &[name, value] : changes) {
    // A leading '-' marks a removal: "-metadata_json" drops that column and its value together,
    // which is how the missing-column cases are built; the value paired with it is ignored.
    if (name.starts_with('-')) {
      for (std::size_t i = 0; i < columns->size(); ++i) {
        if ((*columns)[i] == name.substr(1)) {
          columns->erase(columns->begin() + static_cast<std::ptrdiff_t>(i));
          row.values.erase(row.values.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      continue;
    }
    // Replaces the value of every column with this name, and appends a new column only when none
    // matched, so a change never adds a second column of an existing name.
    bool found = false;
    for (std::size_t i = 0; i < columns->size(); ++i) {
      if ((*columns)[i] == name) {
        row.values[i] = value;
        found = true;
      }
    }
    if (!found) {
      columns->push_back(name);
      row.values.push_back(value);
    }
  }
  row.columns = std::move(columns);
  return row;
}

// The sessions columns in the same order as the SessionRow fields compared below;
// ReadsEveryFieldByName reverses it to show that position does not matter.
const std::vector<std::string> k_session_columns = {"id",
                                                    "workspace_id",
                                                    "owner_user_id",
                                                    "title",
                                                    "title_is_default",
                                                    "kind",
                                                    "status",
                                                    "created_at",
                                                    "updated_at",
                                                    "started_at",
                                                    "ended_at",
                                                    "timezone",
                                                    "language",
                                                    "event_id",
                                                    "external_event_id",
                                                    "external_provider",
                                                    "series_id",
                                                    "source_apps_json",
                                                    "event_json",
                                                    "folder_path",
                                                    "slug",
                                                    "metadata_json"};

TEST(ReadSessionRow, ReadsEveryFieldByName) {
  // Columns in another order than the fields: each field is found by its name.
  auto names = k_session_columns;
  std::reverse(names.begin(), names.end());
  // timezone stored as NULL and slug stored as empty text both read as an empty string, so
  // SessionRow cannot tell them apart; title_is_default stored as 1 reads as true.
  const auto row = read_session_row(make_row(
      names, {{"title_is_default", integer(1)}, {"timezone", null()}, {"slug", text("")}}));
  ASSERT_TRUE(row.has_value()) << row.error().message();
  SessionRow expected{"id-v",
                      "workspace_id-v",
                      "owner_user_id-v",
                      "title-v",
                      true,
                      "kind-v",
                      "status-v",
                      "created_at-v",
                      "updated_at-v",
                      "started_at-v",
                      "ended_at-v",
                      "",
                      "language-v",
                      "event_id-v",
                      "external_event_id-v",
                      "external_provider-v",
                      "series_id-v",
                      "source_apps_json-v",
                      "event_json-v",
                      "folder_path-v",
                      "",
                      "metadata_json-v"};
  EXPECT_EQ(*row, expected);
}

// One stored-value case against the full sessions row: error holds the whole expected message, and
// title_is_default is compared only when the read succeeds.
struct Case {
  const char *name;
  Cells changes;
  std::string error; // empty: the read succeeds
  bool title_is_default = false;
};

TEST(ReadSessionRow, DecodesOrRejectsEachStoredValue) {
  // The boolean and text mismatch messages differ only in the stored SQL type, which each case
  // appends; for example bool_mismatch + "REAL" is the message for a real stored in
  // title_is_default.
  const std::string bool_mismatch =
      "error occurred while decoding column \"title_is_default\": mismatched types; value type "
      "boolean (SQL type BOOLEAN) is not compatible with stored SQL type ";
  const std::string title_mismatch =
      "error occurred while decoding column \"title\": mismatched types; value type text (SQL "
      "type TEXT) is not compatible with stored SQL type ";
  // Booleans accept NULL or any integer, zero meaning false and any other value, negative
  // included, meaning true; text, real and blob are refused rather than converted. Text fields
  // refuse every non-text type, even a blob holding valid UTF-8. With both title and
  // title_is_default bad, the title error is reported, and a missing id is reported instead of a
  // bad title. UTF-8 errors name the byte index where decoding stopped.
  const std::vector<Case> cases = {
      {"defaults", {}, "", true},
      {"boolean NULL is false", {{"title_is_default", null()}}, "", false},
      {"boolean 0 is false", {{"title_is_default", integer(0)}}, "", false},
      {"boolean 1 is true", {{"title_is_default", integer(1)}}, "", true},
      {"boolean 2 is true", {{"title_is_default", integer(2)}}, "", true},
      {"boolean -1 is true", {{"title_is_default", integer(-1)}}, "", true},
      {"boolean as text", {{"title_is_default", text("1")}}, bool_mismatch + "TEXT"},
      {"boolean as real", {{"title_is_default", real(1.0)}}, bool_mismatch + "REAL"},
      {"boolean as blob", {{"title_is_default", blob("1")}}, bool_mismatch + "BLOB"},
      {"integer in a text column", {{"title", integer(2024)}}, title_mismatch + "INTEGER"},
      {"real in a text column", {{"title", real(0.5)}}, title_mismatch + "REAL"},
      {"valid UTF-8 blob in a text column", {{"title", blob("abc")}}, title_mismatch + "BLOB"},
      {"first bad field wins",
       {{"title_is_default", text("x")}, {"title", integer(1)}},
       title_mismatch + "INTEGER"},
      {"invalid UTF-8",
       {{"title", text("ab\xc3(")}},
       "error occurred while decoding column \"title\": invalid utf-8 sequence of 1 bytes from "
       "index 2"},
      {"invalid UTF-8, longer sequence",
       {{"title", text("\xf0\x9f\x98\x80\xed\xa0\x80")}},
       "error occurred while decoding column \"title\": invalid utf-8 sequence of 1 bytes from "
       "index 4"},
      {"incomplete UTF-8",
       {{"title", text("abc\xe2\x82")}},
       "error occurred while decoding column \"title\": incomplete utf-8 byte sequence from "
       "index 3"},
      {"missing column", {{"-metadata_json", null()}}, "no column found for name: metadata_json"},
      {"missing column before a bad value",
       {{"-id", null()}, {"title", integer(1)}},
       "no column found for name: id"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the full column list, so a failure can only come from that case's own
    // changes.
    const auto row = read_session_row(make_row(k_session_columns, c.changes));
    if (c.error.empty()) {
      ASSERT_TRUE(row.has_value()) << row.error().message();
      EXPECT_EQ(row->title_is_default, c.title_is_default);
    } else {
      ASSERT_FALSE(row.has_value());
      EXPECT_EQ(row.error().message(), c.error);
      // The expected kind follows the message: a missing column is column_not_found, and every
      // other failure here is column_decode.
      EXPECT_EQ(row.error().kind(), c.error.starts_with("no column")
                                        ? db_core::Error::Kind::column_not_found
                                        : db_core::Error::Kind::column_decode);
    }
  }
}

// Column lists of the child tables; the *_order and *_ms columns get integer defaults from
// make_row, the rest text.
const std::vector<std::string> k_document_columns = {
    "id",         "workspace_id", "session_id", "kind",        "template_id",
    "title",      "body_format",  "body",       "source_hash", "generation_metadata_json",
    "sort_order", "created_by",   "updated_by", "created_at",  "updated_at"};
const std::vector<std::string> k_action_item_columns = {
    "id",           "workspace_id",      "session_id", "source_type", "source_id",
    "source_order", "assignee_human_id", "status",     "text",        "body_json",
    "due_at",       "completed_at",      "created_by", "updated_by",  "metadata_json",
    "created_at",   "updated_at"};
const std::vector<std::string> k_transcript_columns = {"id",
                                                       "workspace_id",
                                                       "owner_user_id",
                                                       "session_id",
                                                       "source",
                                                       "provider",
                                                       "model",
                                                       "language",
                                                       "started_at_ms",
                                                       "ended_at_ms",
                                                       "audio_attachment_id",
                                                       "memo",
                                                       "words_json",
                                                       "speaker_hints_json",
                                                       "metadata_json",
                                                       "created_at",
                                                       "updated_at"};
const std::vector<std::string> k_participant_columns = {"id",
                                                        "workspace_id",
                                                        "owner_user_id",
                                                        "session_id",
                                                        "human_id",
                                                        "display_name",
                                                        "email",
                                                        "role",
                                                        "source",
                                                        "job_title",
                                                        "organization_id",
                                                        "organization_name",
                                                        "metadata_json",
                                                        "created_at",
                                                        "updated_at"};

TEST(ReadChildRows, IntegerColumns) {
  const std::string prefix = "error occurred while decoding column \"";
  // The same stored value goes into one integer column of each of three readers, so each case
  // checks that documents, action items and transcripts decode integers alike; expected is read
  // only on success, and error holds just the stored SQL type.
  struct IntCase {
    const char *name;
    Value value;
    std::string error;
    std::int64_t expected = 0;
  };
  // NULL reads as 0, INT64_MAX passes unchanged, and a real or numeric text is refused instead of
  // being truncated or parsed.
  const std::vector<IntCase> cases = {
      {"NULL gives 0", null(), "", 0},
      {"integer", integer(-7), "", -7},
      {"large integer", integer(INT64_MAX), "", INT64_MAX},
      {"real is not truncated", real(2.5), "REAL"},
      {"text is not parsed", text("3"), "TEXT"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto doc =
        read_session_document_row(make_row(k_document_columns, {{"sort_order", c.value}}));
    const auto item =
        read_session_action_item_row(make_row(k_action_item_columns, {{"source_order", c.value}}));
    const auto transcript =
        read_session_transcript_row(make_row(k_transcript_columns, {{"started_at_ms", c.value}}));
    if (c.error.empty()) {
      ASSERT_TRUE(doc && item && transcript);
      EXPECT_EQ(doc->sort_order, c.expected);
      EXPECT_EQ(item->source_order, c.expected);
      EXPECT_EQ(transcript->started_at_ms, c.expected);
    } else {
      const std::string tail = "\": mismatched types; value type 64-bit integer (SQL type "
                               "INTEGER) is not compatible with stored SQL type " +
                               c.error;
      // All three reads must fail, and each message names its own column followed by the same type
      // tail.
      ASSERT_FALSE(doc || item || transcript);
      EXPECT_EQ(doc.error().message(), prefix + "sort_order" + tail);
      EXPECT_EQ(item.error().message(), prefix + "source_order" + tail);
      EXPECT_EQ(transcript.error().message(), prefix + "started_at_ms" + tail);
    }
  }
}

TEST(ReadChildRows, OptionalColumns) {
  // completed_at is an optional text: NULL gives no value while empty text gives a present empty
  // string, so the two stay distinct, unlike the plain text fields.
  const auto open =
      read_session_action_item_row(make_row(k_action_item_columns, {{"completed_at", null()}}));
  const auto empty =
      read_session_action_item_row(make_row(k_action_item_columns, {{"completed_at", text("")}}));
  const auto bad =
      read_session_action_item_row(make_row(k_action_item_columns, {{"completed_at", integer(5)}}));
  ASSERT_TRUE(open && empty);
  EXPECT_EQ(open->completed_at, std::nullopt);
  EXPECT_EQ(empty->completed_at, std::optional<std::string>(""));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(),
            "error occurred while decoding column \"completed_at\": mismatched types; value type "
            "optional text (SQL type TEXT) is not compatible with stored SQL type INTEGER");

  // ended_at_ms is an optional integer: NULL gives no value, 0 a present zero, and a real is
  // refused with a message naming the optional 64-bit integer type.
  const auto recording =
      read_session_transcript_row(make_row(k_transcript_columns, {{"ended_at_ms", null()}}));
  const auto zero =
      read_session_transcript_row(make_row(k_transcript_columns, {{"ended_at_ms", integer(0)}}));
  const auto real_end =
      read_session_transcript_row(make_row(k_transcript_columns, {{"ended_at_ms", real(1.0)}}));
  ASSERT_TRUE(recording && zero);
  EXPECT_EQ(recording->ended_at_ms, std::nullopt);
  EXPECT_EQ(zero->ended_at_ms, std::optional<std::int64_t>(0));
  ASSERT_FALSE(real_end);
  EXPECT_EQ(real_end.error().message(),
            "error occurred while decoding column \"ended_at_ms\": mismatched types; value type "
            "optional 64-bit integer (SQL type INTEGER) is not compatible with stored SQL type "
            "REAL");
}

TEST(ReadChildRows, WholeRecords) {
  // email stored as NULL reads as an empty string, and non-ASCII text in organization_name comes
  // back unchanged.
  const auto participant = read_session_participant_row(
      make_row(k_participant_columns, {{"email", null()}, {"organization_name", text("Ünïcode")}}));
  ASSERT_TRUE(participant);
  EXPECT_EQ(*participant,
            (SessionParticipantRow{"id-v", "workspace_id-v", "owner_user_id-v", "session_id-v",
                                   "human_id-v", "display_name-v", "", "role-v", "source-v",
                                   "job_title-v", "organization_id-v", "Ünïcode", "metadata_json-v",
                                   "created_at-v", "updated_at-v"}));

  // started_at_ms and ended_at_ms get distinct numbers so that a swap between the two fields would
  // show in the comparison.
  const auto transcript = read_session_transcript_row(make_row(
      k_transcript_columns, {{"started_at_ms", integer(1000)}, {"ended_at_ms", integer(2000)}}));
  ASSERT_TRUE(transcript);
  EXPECT_EQ(*transcript, (SessionTranscriptRow{"id-v", "workspace_id-v", "owner_user_id-v",
                                               "session_id-v", "source-v", "provider-v", "model-v",
                                               "language-v", 1000, 2000, "audio_attachment_id-v",
                                               "memo-v", "words_json-v", "speaker_hints_json-v",
                                               "metadata_json-v", "created_at-v", "updated_at-v"}));

  // The list item reads only these ten columns, so the row carries no others; its NULL title reads
  // as an empty string.
  const auto item = read_session_list_item(
      make_row({"id", "title", "title_is_default", "kind", "status", "created_at", "updated_at",
                "started_at", "ended_at", "series_id"},
               {{"title", null()}, {"title_is_default", integer(1)}}));
  ASSERT_TRUE(item);
  EXPECT_EQ(*item, (SessionListItem{"id-v", "", true, "kind-v", "status-v", "created_at-v",
                                    "updated_at-v", "started_at-v", "ended_at-v", "series_id-v"}));
}

} // namespace
} // namespace ovrin::db_app
