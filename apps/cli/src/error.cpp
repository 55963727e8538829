/*
 * Turns the CLI's errors into text, codes and exit codes. Error holds one of several alternatives,
 * and `message`, `code` and `exit_code` each branch on the alternative held. `to_json` combines
 * all three through `error_object_json`. `from` translates access-layer errors: it keeps not-found
 * texts and maps database failures to one of three contexts.
 */
#include "error.hpp"

#include "ovrin/text/utf8.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cassert>
#include <cstring>

namespace ovrin::error {

namespace {

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };

// Paths need not be UTF-8, so they are converted lossily for display.
std::string display_path(const std::filesystem::path &path) {
  return text::to_utf8_lossy(path.native());
}

} // namespace

std::string_view context_text(Context context) noexcept {
  switch (context) {
  case Context::resolve_database_path:
    return "resolve database path";
  case Context::open_database:
    return "open database";
  case Context::serialize_output:
    return "serialize output";
  case Context::write_export:
    return "write export";
  case Context::start_mcp_server:
    return "start MCP server";
  case Context::run_mcp_server:
    return "run MCP server";
  case Context::load_meeting:
    return "load meeting";
  case Context::list_meetings:
    return "list meetings";
  case Context::load_transcript:
    return "load transcript";
  }
  // This is reached only for a value outside the enumerators.
  return "";
}

std::string os_error_text(int errnum) {
  char buffer[256] = {};
  // The GNU strerror_r returns the text, which need not be the buffer.
  const char *text = strerror_r(errnum, buffer, sizeof buffer);
  // The result is the system's text followed by the number in parentheses.
  return fmt::format("{} (os error {})", text, errnum);
}

Error Error::note_not_found(std::string_view meeting_id) {
  return Error(NotFound{fmt::format("note for meeting '{}'", meeting_id)});
}

Error Error::from(agent_access::Error error) {
  // A not-found error keeps the access layer's text, so its message reads "<text> not found".
  if (const auto *not_found = error.not_found())
    return Error(NotFound{not_found->text});
  // Any error that is not a not-found one is taken here as a database error.
  const auto &database = *error.database();
  // Contexts arrive as text and are matched exactly; "load meeting" is the starting choice.
  Context context = Context::load_meeting;
  if (database.context == "list meetings") {
    context = Context::list_meetings;
  } else if (database.context == "load transcript") {
    context = Context::load_transcript;
  } else {
    // The access layer has no other context.
    assert(database.context == "load meeting");
  }
  return operation_failed(context, database.source.message());
}

std::string Error::message() const {
  return std::visit(
      Overloaded{
          [](const NotFound &e) { return fmt::format("{} not found", e.what); },
          [](const DatabaseNotFound &e) {
            return fmt::format("Ovrin database not found at {}; start Ovrin once or pass --db-path",
                               display_path(e.path));
          },
          [](const OutputExists &e) {
            return fmt::format("output file already exists at {}; pass --force to overwrite it",
                               display_path(e.path));
          },
          [](const OperationFailed &e) {
            return fmt::format("{} failed: {}", context_text(e.context), e.message);
          },
      },
      m_variant);
}

std::string_view Error::code() const noexcept {
  // Indices 0 to 2 map to fixed codes and any later index maps to operation_failed, so this order
  // has to match the variant's alternatives.
  switch (m_variant.index()) {
  case 0:
    return "not_found";
  case 1:
    return "database_not_found";
  case 2:
    return "output_exists";
  default:
    return "operation_failed";
  }
}

std::uint8_t Error::exit_code() const noexcept {
  // Exit codes are 2 for not found, 3 for a missing database, 4 for an existing output file and 1
  // otherwise; 2 is also the code for argument errors.
  switch (m_variant.index()) {
  case 0:
    return 2;
  case 1:
    return 3;
  case 2:
    return 4;
  default:
    return 1;
  }
}

std::string Error::to_json() const { return error_object_json(code(), exit_code(), message()); }

std::string error_object_json(std::string_view code, std::uint8_t exit_code,
                              std::string_view message) {
  // A generic object: its keys come out sorted, so "error" precedes
  // "schema_version" and "code" < "exit_code" < "message".
  nlohmann::json object;
  object["schema_version"] = "1";
  // The message is converted lossily before it is stored in the object.
  object["error"]["message"] = text::to_utf8_lossy(message);
  object["error"]["exit_code"] = exit_code;
  object["error"]["code"] = std::string(code);
  // The dump uses a two-space indent and does not escape non-ASCII characters; the replace handler
  // substitutes any invalid UTF-8 still in the strings instead of throwing.
  return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace ovrin::error
