#pragma once

#include "cli.hpp"
#include "error.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace ovrin::commands::doctor {

// What the check found about the database file.
struct DatabaseReport {
  std::filesystem::path path;
  bool exists = false;
  bool opened_read_only = false;
  bool schema_ready = false;
  std::optional<std::string> error;
};

// The doctor's findings; `ready` is opened_read_only and schema_ready.
struct DoctorReport {
  std::string cli_version;
  bool ready = false;
  DatabaseReport database;
};

// Resolves the database path, then checks, opens and probes the database,
// recording the first issue instead of failing. Only path resolution fails.
[[nodiscard]] std::expected<DoctorReport, error::Error> inspect(const cli::Args &args);

// The report as lines of text joined by "\n", without a final newline.
[[nodiscard]] std::string render(const DoctorReport &report);

// The report's direct JSON form; fails with "serialize output" and "path
// contains invalid UTF-8 characters" for a path that is not UTF-8.
[[nodiscard]] std::expected<nlohmann::ordered_json, error::Error>
to_json(const DoctorReport &report);

} // namespace ovrin::commands::doctor
