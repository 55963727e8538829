#pragma once

#include "error.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ovrin::output {

// The JSON envelope of a command's result, pretty-printed without a final
// newline: `schema_version` "1", `command`, `data`, then `pagination` only when
// given. A record's direct form (ordered_json) keeps its field order; a
// generic value (json) keeps its sorted keys. Fails with "serialize output"
// when the JSON writer refuses a value (text that is not UTF-8).
[[nodiscard]] std::expected<std::string, error::Error>
json(std::string_view command, const nlohmann::ordered_json &data,
     const nlohmann::ordered_json *pagination = nullptr);
[[nodiscard]] std::expected<std::string, error::Error>
json(std::string_view command, const nlohmann::json &data,
     const nlohmann::ordered_json *pagination = nullptr);

// One value alone in the pretty form (the JSON form of an export), or the
// "serialize output" failure.
[[nodiscard]] std::expected<std::string, error::Error>
raw_json(const nlohmann::ordered_json &value);

// Writes data into an envelope or a document: appends the value's pretty form
// to the text, standing at nesting `depth` (every line after its first indented
// by `depth` more levels). May throw the JSON writer's exceptions.
using DataWriter = std::function<void(std::string &out, int depth)>;

// The envelope of `json` with data written by `write_data` in place of a
// value, so that large records go straight into the output text; the same
// "serialize output" failure.
[[nodiscard]] std::expected<std::string, error::Error> json_with(std::string_view command,
                                                                 const DataWriter &write_data);

// The document written by `write_data` at nesting 0 (the form of raw_json),
// or the "serialize output" failure.
[[nodiscard]] std::expected<std::string, error::Error> raw_json_with(const DataWriter &write_data);

// Writes `text` and one line feed to standard output in one write.
void emit(std::string_view text);

// What an export does when something already exists at its path.
enum class Existing { refuse, replace };

// Without `path`, emits `content`. With a path, writes exactly `content` into
// a new file; something already at the path (a file, directory or symbolic
// link, even a dangling one) gives the output-exists error and stays
// untouched, unless `existing` is `replace`, which truncates an existing file.
// Other failures give "write export" with the system's description.
[[nodiscard]] std::expected<void, error::Error>
write_or_emit(std::string_view content, const std::optional<std::filesystem::path> &path,
              Existing existing);

} // namespace ovrin::output
