// The command-line grammar of `ovrin`, declared on CLI11 in grammar/ (its
// declare.cpp and parse.cpp are the only files that include CLI11, which is
// slow to compile); its exceptions never leave `parse`.
//
// Glue around CLI11 2.1.2:
// - integers are read by our own transform (decimal digits only, one leading
//   '+'), because CLI11 detects octal and hexadecimal prefixes;
// - `--name=` is split into the name and an empty value before parsing, as
//   CLI11 would otherwise take the next word as the value;
// - the environment variables are applied after parsing by us, since CLI11
//   ignores a variable set to the empty text, and help names them through
//   the option text alone;
// - the global options are declared on every command level (CLI11's
//   fallthrough would also let `-V` through below the root and hide the
//   globals from subcommand help);
// - `help` subcommands, the help shown for `ovrin` or `meetings` without
//   arguments and the missing-subcommand error are ours;
// - text values are checked for UTF-8.
#include "cli.hpp"

#include "grammar/parse.hpp"

#include <cstdlib>

namespace ovrin::cli {

Environment Environment::from_process() {
  Environment env;
  if (const char *v = std::getenv("OVRIN_BASE"))
    env.base = v;
  if (const char *v = std::getenv("OVRIN_DB_PATH"))
    env.db_path = v;
  return env;
}

std::expected<Args, Outcome> parse(std::span<const std::string> argv, const Environment &env) {
  return detail::parse_command_line(argv, env);
}

} // namespace ovrin::cli
