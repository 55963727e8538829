/*
 * Finds and opens the database. `resolve_path` prefers an explicit `db_path`, then a base folder,
 * then a folder under the home directory chosen by the invocation name. `open` checks that the
 * result names a regular file before connecting read-only with as many parallel reads as the
 * command issues. The home directory is looked up only when neither option was given.
 */
#include "db.hpp"

#include "ovrin/agent_access/meeting_load.hpp"
#include "ovrin/text/utf8.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <variant>
#include <vector>

namespace ovrin::db {

namespace {

constexpr const char *k_file_name = "app.db";
constexpr const char *k_data_dir = "Library/Application Support";

bool names_regular_file(const std::filesystem::path &path) {
  std::error_code ec;
  // The error_code overload does not throw; any error, permission denial included, counts as no
  // regular file.
  return std::filesystem::is_regular_file(path, ec);
}

// How many reads the command runs at once: `get` and `note` load a meeting,
// `export` a meeting and its transcripts; the other commands read one
// statement at a time.
std::size_t parallel_reads(const cli::Args &args) {
  // Doctor and Mcp are not Meetings, so they get one read.
  const auto *meetings = std::get_if<cli::Meetings>(&args.command);
  if (meetings == nullptr)
    return 1;
  if (std::holds_alternative<cli::Get>(meetings->command) ||
      std::holds_alternative<cli::Note>(meetings->command))
    return agent_access::k_meeting_reads;
  if (std::holds_alternative<cli::Export>(meetings->command))
    return agent_access::k_meeting_export_reads;
  return 1;
}

} // namespace

std::optional<std::filesystem::path> home_dir() {
  if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home);
  }
  // `sysconf` returns -1 when it gives no size, and 16384 bytes is used then.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd *found = nullptr;
  // `getpwuid_r` reports a buffer that is too small as ERANGE, so the buffer doubles until the
  // entry fits; any other result ends the loop with `found` either null or set.
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0')
    return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

std::optional<std::string_view> invocation_name(std::string_view program) noexcept {
  // Trailing slashes are skipped first: "ovrin-dev/" is still ovrin-dev
  // (std::filesystem would see an empty file name there).
  const std::size_t end = program.find_last_not_of('/');
  // "" and "/" contain no character other than a slash, so they give no name.
  if (end == std::string_view::npos)
    return std::nullopt;
  program = program.substr(0, end + 1);
  const std::size_t slash = program.rfind('/');
  // "/usr/bin/ovrin-dev/" is trimmed to "/usr/bin/ovrin-dev" and gives "ovrin-dev"; a bare "ovrin"
  // has no slash and is returned whole.
  return slash == std::string_view::npos ? program : program.substr(slash + 1);
}

std::expected<std::filesystem::path, error::Error>
resolve_path(const cli::Args &args, const std::optional<std::filesystem::path> &home) {
  if (args.db_path)
    return *args.db_path;
  if (args.base)
    return *args.base / k_file_name;
  if (!home) {
    return std::unexpected(error::Error::operation_failed(error::Context::resolve_database_path,
                                                          "data directory is unavailable"));
  }
  const std::filesystem::path data_dir = *home / k_data_dir;

  const std::optional<std::string_view> name =
      args.program ? invocation_name(*args.program) : std::nullopt;
  // A name that is not valid UTF-8 skips the staging and dev folders and falls through to the
  // default search.
  if (name && text::is_valid_utf8(*name)) {
    if (*name == "ovrin-staging")
      return data_dir / "com.lunefield.ovrin.staging" / k_file_name;
    if (*name == "ovrin-dev")
      return data_dir / "com.lunefield.ovrin.dev" / k_file_name;
  }
  // When neither file exists, the primary path is returned, so a later not-found error names that
  // path.
  std::filesystem::path primary = data_dir / "ovrin" / k_file_name;
  if (names_regular_file(primary))
    return primary;
  std::filesystem::path secondary = data_dir / "com.lunefield.ovrin" / k_file_name;
  if (names_regular_file(secondary))
    return secondary;
  return primary;
}

std::expected<std::filesystem::path, error::Error> resolve_path(const cli::Args &args) {
  // No home directory is needed here, because `resolve_path` returns from `db_path` or `base`
  // before it reads `home`.
  if (args.db_path || args.base)
    return resolve_path(args, std::nullopt);
  return resolve_path(args, home_dir());
}

std::expected<db_core::Db, error::Error> open(const cli::Args &args) {
  auto path = resolve_path(args);
  if (!path)
    return std::unexpected(path.error());
  // Checking first makes a missing file surface as DatabaseNotFound instead of as a driver error.
  if (!names_regular_file(*path)) {
    return std::unexpected(error::Error(error::Error::DatabaseNotFound{*path}));
  }
  auto db = db_core::Db::connect_local_read_only(*path, parallel_reads(args));
  if (!db) {
    return std::unexpected(
        error::Error::operation_failed(error::Context::open_database, db.error().message()));
  }
  return std::move(*db);
}

} // namespace ovrin::db
