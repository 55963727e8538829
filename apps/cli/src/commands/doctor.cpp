#include "commands/doctor.hpp"

namespace ovrin::commands::doctor {

// Temporary: the database checks land with the doctor command.
std::expected<DoctorReport, error::Error> inspect(const cli::Args&) {
  return std::unexpected(error::Error::operation_failed(error::Context::open_database,
                                                        "the doctor command is not available yet"));
}

std::string render(const DoctorReport&) { return {}; }

std::expected<nlohmann::ordered_json, error::Error> to_json(const DoctorReport&) {
  return std::unexpected(error::Error::operation_failed(error::Context::serialize_output,
                                                        "the doctor command is not available yet"));
}

} // namespace ovrin::commands::doctor
