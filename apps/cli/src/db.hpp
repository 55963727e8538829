#pragma once

#include "cli.hpp"
#include "error.hpp"

#include "ovrin/db_core/db.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

namespace ovrin::db {

// The user's home directory: HOME when set and not empty, else the current
// user's entry in the user database; absent when neither gives one.
[[nodiscard]] std::optional<std::filesystem::path> home_dir();

// The database path for `args`, given the home directory: `db_path` unchanged;
// else `base`/app.db; else app.db in a folder of "Library/Application Support"
// below `home` chosen by the invocation name (`args.program`): ovrin-staging
// and ovrin-dev get their own folders untested, any other name gets "ovrin"
// when its app.db is a regular file, else "com.lunefield.ovrin" when that one
// is, else "ovrin". Without a home directory: "resolve database path" failed
// with "data directory is unavailable".
[[nodiscard]] std::expected<std::filesystem::path, error::Error>
resolve_path(const cli::Args &args, const std::optional<std::filesystem::path> &home);

// The last component of the invocation path `program`, trailing slashes
// ignored ("ovrin-dev/" gives "ovrin-dev"); absent when there is none (the
// empty text, or only slashes).
[[nodiscard]] std::optional<std::string_view> invocation_name(std::string_view program) noexcept;

// resolve_path with the process's own home directory.
[[nodiscard]] std::expected<std::filesystem::path, error::Error>
resolve_path(const cli::Args &args);

// Resolves the path and opens the database read-only. A path that names no
// regular file gives DatabaseNotFound without any connection attempt; a
// driver failure gives "open database" with the driver's text.
[[nodiscard]] std::expected<db_core::Db, error::Error> open(const cli::Args &args);

} // namespace ovrin::db
