/*
 * Builds the doctor's report. `inspect` resolves the database path, then `check_database` records
 * whether the file exists, is a regular file, opens read-only and runs the meeting-load
 * statements. It stops at the first failure and keeps that failure's text in `database.error`.
 * `render` and `to_json` present the same report as text lines or as an ordered JSON object. Only
 * path resolution, and a path that is not UTF-8 in JSON form, come back as errors.
 */
#include "commands/doctor.hpp"

#include "db.hpp"

#include "ovrin/db_app/session_ops.hpp"
#include "ovrin/db_core/db.hpp"
#include "ovrin/db_core/future.hpp"
#include "ovrin/text/utf8.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

namespace ovrin::commands::doctor {

namespace {

// The version text is the OVRIN_VERSION macro, which the build has to define for this line to
// compile.
constexpr const char *k_version = OVRIN_VERSION;
// A meeting id no meeting has: the probe only checks that the statements run.
constexpr std::string_view k_sentinel_id = "__ovrin_doctor__";

// Runs the five reads of a meeting load together on the pool, for the
// sentinel id, discarding their rows; the first failure ends the probe.
std::optional<std::string> probe_schema(const db_core::Pool &pool) {
  // The sentinel id matches no meeting, so each read returns no rows and only the running of the
  // statements is tested.
  const db_app::MeetingId id(k_sentinel_id);
  // `joined` holds either all five results or one failure; that failure's message becomes the
  // probe's result, and success returns nullopt.
  auto joined = db_core::try_join(
      db_app::get_session(pool, id), db_app::list_session_documents(pool, id),
      db_app::list_session_transcripts(pool, id), db_app::list_session_participants(pool, id),
      db_app::list_session_action_items(pool, id));
  if (!joined) {
    return joined.error().message();
  }
  return std::nullopt;
}

// Fills in the checks after path resolution; each runs only when the one
// before it passed.
void check_database(DatabaseReport &database) {
  // `stat` follows symbolic links, so a link to a regular file passes both checks; any `stat`
  // failure, not only a missing file, is recorded as not existing.
  struct stat info {};
  database.exists = ::stat(database.path.c_str(), &info) == 0;
  if (!database.exists) {
    database.error = "database file does not exist";
    return;
  }
  // A directory or device at the path stops here, before any open attempt.
  if (!S_ISREG(info.st_mode)) {
    database.error = "database path is not a file";
    return;
  }
  // Only the path is passed here, while `db::open` also passes the number of parallel reads.
  auto db = db_core::Db::connect_local_read_only(database.path);
  if (!db) {
    database.error = fmt::format("open database failed: {}", db.error().message());
    return;
  }
  // This is set before the probe, so a schema failure still reports that the file opened.
  database.opened_read_only = true;
  if (auto failure = probe_schema(db->pool)) {
    database.error = fmt::format("schema check failed: {}", *failure);
    return;
  }
  database.schema_ready = true;
}

const char *yes_no(bool flag) { return flag ? "yes" : "no"; }

} // namespace

std::expected<DoctorReport, error::Error> inspect(const cli::Args &args) {
  auto path = db::resolve_path(args);
  if (!path) {
    return std::unexpected(path.error());
  }
  DoctorReport report;
  report.cli_version = k_version;
  report.database.path = std::move(*path);
  check_database(report.database);
  // `ready` needs both the open and the probe; `exists` alone does not count.
  report.ready = report.database.opened_read_only && report.database.schema_ready;
  return report;
}

std::string render(const DoctorReport &report) {
  const DatabaseReport &database = report.database;
  std::string out = fmt::format(
      "Ovrin CLI {}\nReady: {}\nDatabase: {}\nExists: {}\nOpened read-only: {}\nSchema ready: {}",
      report.cli_version, yes_no(report.ready), text::to_utf8_lossy(database.path.native()),
      yes_no(database.exists), yes_no(database.opened_read_only), yes_no(database.schema_ready));
  // The Issue line appears only when a check failed, and no newline is appended after the last
  // line.
  if (database.error) {
    out += fmt::format("\nIssue: {}", *database.error);
  }
  return out;
}

std::expected<nlohmann::ordered_json, error::Error> to_json(const DoctorReport &report) {
  const DatabaseReport &database = report.database;
  // This is checked before the object is built, because a path that is not UTF-8 cannot be stored
  // as JSON text; `render` converts it lossily instead.
  if (!text::is_valid_utf8(database.path.native())) {
    return std::unexpected(error::Error::operation_failed(
        error::Context::serialize_output, "path contains invalid UTF-8 characters"));
  }
  nlohmann::ordered_json db_json;
  db_json["path"] = database.path.native();
  db_json["exists"] = database.exists;
  db_json["opened_read_only"] = database.opened_read_only;
  db_json["schema_ready"] = database.schema_ready;
  // A missing error becomes JSON null, so the "error" key is present in every report.
  db_json["error"] = database.error ? nlohmann::ordered_json(*database.error) : nullptr;

  nlohmann::ordered_json out;
  out["cli_version"] = report.cli_version;
  out["ready"] = report.ready;
  out["database"] = std::move(db_json);
  return out;
}

} // namespace ovrin::commands::doctor
