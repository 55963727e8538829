#pragma once

#include "ovrin/agent_access/error.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace ovrin::error {

// The fixed step names that an operation failure carries as its context.
enum class Context {
  resolve_database_path,
  open_database,
  serialize_output,
  write_export,
  start_mcp_server,
  run_mcp_server,
  load_meeting,
  list_meetings,
  load_transcript,
};

// The text of a context, as it appears in "{context} failed: {message}".
[[nodiscard]] std::string_view context_text(Context context) noexcept;

// The system's description of an operating-system error number:
// "{strerror text} (os error {number})".
[[nodiscard]] std::string os_error_text(int errnum);

// The command line's one failure type. Every step of a command returns it;
// only the start-up flow reports it, as a line of text or a JSON error object,
// and ends the process with its exit code. A plain value, safe to copy and to
// move between threads.
class Error {
public:
  // Something the user named does not exist; `what` reads like "meeting 'x'".
  struct NotFound {
    std::string what;
  };
  // The resolved database path names no regular file.
  struct DatabaseNotFound {
    std::filesystem::path path;
  };
  // Something already exists at the export path and --force was not given.
  struct OutputExists {
    std::filesystem::path path;
  };
  // A step failed; `message` is the cause's own text.
  struct OperationFailed {
    std::string message;
    Context context;
  };
  using Variant = std::variant<NotFound, DatabaseNotFound, OutputExists, OperationFailed>;

  Error(NotFound v) : m_variant(std::move(v)) {}
  Error(DatabaseNotFound v) : m_variant(std::move(v)) {}
  Error(OutputExists v) : m_variant(std::move(v)) {}
  Error(OperationFailed v) : m_variant(std::move(v)) {}

  [[nodiscard]] static Error operation_failed(Context context, std::string message) {
    return Error(OperationFailed{std::move(message), context});
  }

  // A meeting's missing note, shown as "note for meeting '{id}' not found".
  [[nodiscard]] static Error note_not_found(std::string_view meeting_id);

  // The access layer's failure: not found keeps its text; a database failure
  // keeps its context and carries the driver's text as the message, so both
  // read exactly as the access error does.
  [[nodiscard]] static Error from(agent_access::Error error);

  [[nodiscard]] const Variant &variant() const noexcept { return m_variant; }

  // The display text; paths show invalid UTF-8 byte sequences as U+FFFD.
  [[nodiscard]] std::string message() const;
  // "not_found", "database_not_found", "output_exists" or "operation_failed".
  [[nodiscard]] std::string_view code() const noexcept;
  // 2, 3, 4 or 1, in the order of the codes above.
  [[nodiscard]] std::uint8_t exit_code() const noexcept;
  // The pretty-printed JSON error object (no trailing newline). Never fails.
  [[nodiscard]] std::string to_json() const;

private:
  Variant m_variant;
};

// The JSON error object for any failure: {"error": {code, exit_code, message},
// "schema_version": "1"}, pretty-printed. Invalid UTF-8 in `message` is shown
// as U+FFFD. Also used for argument errors ("invalid_arguments").
[[nodiscard]] std::string error_object_json(std::string_view code, std::uint8_t exit_code,
                                            std::string_view message);

} // namespace ovrin::error
