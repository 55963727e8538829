/*
 * load runs the five reads one after another through rows. rows prepares each SQL text once on the
 * connection, binds the parameters, steps every result into a db_core::Row through copy_value and
 * decodes it with the given reader. A failed prepare, step or decode, or a missing session row,
 * makes load return nothing. Prepared handles live in m_cache until the destructor finalizes them,
 * so one loader is built once and reused across iterations.
 */
#pragma once

// The floor of a meeting load: the five statements of get_meeting run back to
// back on one bare SQLite connection (prepared once), each row copied into a
// Row, decoded by the same row readers and converted into the same Meeting.

#include "ovrin/agent_access/records.hpp"
#include "ovrin/db_app/session_types.hpp"
#include "ovrin/db_core/row.hpp"
#include "statements.hpp"

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ovrin::bench {

class BareMeetingLoader {
public:
  // Opens `path` like the pool's connections; `ok()` tells whether it worked.
  explicit BareMeetingLoader(const char *path) {
    // The connection is opened read-write without SQLite's own mutex, so a loader must not be used
    // from two threads at once. Writes are still refused by query_only below.
    if (sqlite3_open_v2(path, &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      // SQLite can hand back a handle even when opening fails, so it is closed before being
      // dropped, and ok() then reports false.
      sqlite3_close_v2(m_db);
      m_db = nullptr;
      return;
    }
    // Waits up to 5000 ms on a locked database instead of failing at once.
    sqlite3_busy_timeout(m_db, 5000);
    // Keeps closing this connection from checkpointing the write-ahead log.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(m_db, "PRAGMA foreign_keys = ON; PRAGMA query_only = ON; ", nullptr, nullptr,
                 nullptr);
  }
  ~BareMeetingLoader() {
    for (auto &entry : m_cache) {
      sqlite3_finalize(entry.second);
    }
    sqlite3_close_v2(m_db);
  }
  BareMeetingLoader(const BareMeetingLoader &) = delete;
  BareMeetingLoader &operator=(const BareMeetingLoader &) = delete;

  [[nodiscard]] bool ok() const { return m_db != nullptr; }

  // The meeting, or absent when it is missing or a read failed.
  [[nodiscard]] std::optional<agent_access::Meeting> load(const std::string &id) {
    // Each read yields absent on failure and an empty vector when no row matches.
    auto sessions = rows(db_app::detail::get_session_statement(id), &db_app::read_session_row);
    auto notes =
        rows(db_app::detail::get_session_note_statement(id), &db_app::read_session_document_row);
    auto documents = rows(db_app::detail::list_session_documents_statement(id),
                          &db_app::read_session_document_row);
    auto participants = rows(db_app::detail::list_session_participants_statement(id),
                             &db_app::read_session_participant_row);
    auto items = rows(db_app::detail::list_session_action_items_statement(id),
                      &db_app::read_session_action_item_row);
    // An unknown id gives no session row and is reported the same way as a failed read.
    if (!sessions || sessions->empty() || !notes || !documents || !participants || !items) {
      return std::nullopt;
    }
    auto &session = sessions->front();
    agent_access::Meeting meeting;
    meeting.id = std::move(session.id);
    meeting.title = std::move(session.title);
    meeting.title_is_default = session.title_is_default;
    meeting.kind = std::move(session.kind);
    meeting.status = std::move(session.status);
    meeting.created_at = std::move(session.created_at);
    meeting.updated_at = std::move(session.updated_at);
    meeting.started_at = std::move(session.started_at);
    meeting.ended_at = std::move(session.ended_at);
    meeting.timezone = std::move(session.timezone);
    meeting.language = std::move(session.language);
    meeting.series_id = std::move(session.series_id);
    // Only the first note row is used, and no row leaves note unset.
    if (!notes->empty()) {
      meeting.note = agent_access::Document::from(std::move(notes->front()));
    }
    for (auto &document : *documents) {
      // Only documents of kind "summary" are kept; every other kind is dropped.
      if (document.kind == "summary") {
        meeting.summaries.push_back(agent_access::Document::from(std::move(document)));
      }
    }
    for (auto &participant : *participants) {
      meeting.participants.push_back(agent_access::Participant::from(std::move(participant)));
    }
    for (auto &item : *items) {
      meeting.action_items.push_back(agent_access::ActionItem::from(std::move(item)));
    }
    return meeting;
  }

private:
  // Every row of `statement` decoded with `reader`; absent on any failure.
  template <typename T>
  [[nodiscard]] std::optional<std::vector<T>>
  rows(const db_core::Statement &statement,
       std::expected<T, db_core::Error> (*reader)(const db_core::Row &)) {
    // operator[] inserts a null entry on first use. A failed prepare leaves it null, so the next
    // call tries again, and the destructor's finalize of a null entry does nothing.
    sqlite3_stmt *&stmt = m_cache[statement.sql];
    if (stmt == nullptr &&
        sqlite3_prepare_v3(m_db, statement.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
      return std::nullopt;
    }
    int index = 0;
    // Parameters bind in order from index 1. SQLITE_STATIC makes SQLite use the caller's bytes
    // without copying, so `statement` must stay alive until the bindings are cleared below.
    for (const auto &param : statement.params) {
      ++index;
      if (const auto *text = std::get_if<std::string>(&param)) {
        sqlite3_bind_text64(stmt, index, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
      } else if (const auto *shared = std::get_if<db_core::SharedText>(&param)) {
        sqlite3_bind_text64(stmt, index, (*shared)->data(), (*shared)->size(), SQLITE_STATIC,
                            SQLITE_UTF8);
      } else {
        sqlite3_bind_int64(stmt, index, std::get<std::int64_t>(param));
      }
    }
    const int count = sqlite3_column_count(stmt);
    // Column names are read once per call and shared by every row of this result.
    auto names = std::make_shared<std::vector<std::string>>();
    for (int c = 0; c < count; ++c) {
      names->emplace_back(sqlite3_column_name(stmt, c));
    }
    std::vector<T> out;
    bool failed = false;
    int rc = SQLITE_ROW;
    // A result of three rows steps four times: three SQLITE_ROW, then SQLITE_DONE ends the loop.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      db_core::Row row{names, {}};
      row.values.resize(static_cast<std::size_t>(count));
      for (int c = 0; c < count; ++c) {
        // Values are views into SQLite's memory that the next step overwrites, so each row is
        // decoded at once and the record must own whatever it keeps.
        copy_value(stmt, c, row.values[static_cast<std::size_t>(c)]);
      }
      auto record = reader(row);
      // A decode failure stops stepping while rc is still SQLITE_ROW, so `failed` is what marks
      // it.
      if (!record) {
        failed = true;
        break;
      }
      out.push_back(std::move(*record));
    }
    // Reset and cleared on every path, so the cached statement is ready for its next use and holds
    // no pointer into `statement`.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // Apart from a failed decode, only an rc other than SQLITE_DONE, which means a step error,
    // gives absent.
    if (failed || (rc != SQLITE_DONE && rc != SQLITE_ROW)) {
      return std::nullopt;
    }
    return out;
  }

  // One column in its storage class, viewed where SQLite holds it, as the
  // pool's workers hand it to the row reader.
  static void copy_value(sqlite3_stmt *stmt, int c, db_core::Value &value) {
    using Type = db_core::Value::Type;
    // SQLITE_NULL and any unknown type fall to the default case.
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
      value.type = Type::integer;
      value.integer = sqlite3_column_int64(stmt, c);
      break;
    case SQLITE_FLOAT:
      value.type = Type::real;
      value.real = sqlite3_column_double(stmt, c);
      break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      // Text and blob share the view handling and differ only in the tag and the accessor.
      const bool text = sqlite3_column_type(stmt, c) == SQLITE_TEXT;
      value.type = text ? Type::text : Type::blob;
      const void *data = text ? static_cast<const void *>(sqlite3_column_text(stmt, c))
                              : sqlite3_column_blob(stmt, c);
      const int size = sqlite3_column_bytes(stmt, c);
      // An empty text or blob, or a null pointer, leaves bytes as it was constructed.
      if (data != nullptr && size > 0) {
        value.bytes =
            std::string_view(static_cast<const char *>(data), static_cast<std::size_t>(size));
      }
      break;
    }
    default:
      value.type = Type::null;
      break;
    }
  }

  // Stays null when the constructor's open failed.
  sqlite3 *m_db = nullptr;
  // Keyed by SQL text, so calls with the same text share one prepared handle and differ only in
  // their bindings.
  std::unordered_map<std::string, sqlite3_stmt *> m_cache;
};

} // namespace ovrin::bench
