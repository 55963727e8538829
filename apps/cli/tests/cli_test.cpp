/*
 * Checks the command-line parser's two kinds of result. For accepted argument lists, describe
 * flattens the parsed Args record, including the nested meetings subcommand, into one line that
 * each Records case compares whole. For rejected ones, Outcomes checks which OutcomeKind the error
 * carries and that it has text. Each case builds argv with words, which puts the program name
 * first, and passes an Environment whose two optional values fill base and db_path when the
 * command line leaves them unset. The last two tests fix the exact version text and show that a
 * database path is kept byte for byte even when it is not valid UTF-8.
 */
#include "cli.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovrin::cli {
namespace {

// Merges several lambdas into one callable so std::visit can pick the lambda that matches each
// variant alternative; the using-declaration brings every base operator() into overload
// resolution.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };

// Quotes a present value and prints a bare dash for an absent one, so an empty string shows as ''
// and stays distinct from a missing value, which the empty-query case relies on.
std::string opt(const std::optional<std::string> &v) { return v ? "'" + *v + "'" : "-"; }
// Path overload of the same form, printing the path through string().
std::string opt(const std::optional<std::filesystem::path> &v) {
  return v ? "'" + v->string() + "'" : "-";
}

// The whole parsed record as one line, so a case compares every field.
std::string describe(const Args &args) {
  // Visits the top-level command variant; doctor and mcp carry no fields, while meetings holds a
  // second variant whose alternative decides the tail of the line.
  std::string command = std::visit(
      Overloaded{
          [](const Doctor &) { return std::string("doctor"); },
          [](const Mcp &) { return std::string("mcp"); },
          [](const Meetings &m) {
            return std::visit(
                Overloaded{
                    [](const List &c) {
                      return fmt::format("list query={} series_id={} limit={} offset={}",
                                         opt(c.query), opt(c.series_id), c.limit, c.offset);
                    },
                    [](const Get &c) { return fmt::format("get id='{}'", c.id); },
                    [](const Note &c) {
                      // Indexed by the enum's underlying value, so this table assumes the note
                      // kinds are declared in the order note, summary, all; a reordered enum would
                      // print the wrong word rather than fail.
                      const char *kinds[] = {"note", "summary", "all"};
                      return fmt::format("note id='{}' kind={}", c.id,
                                         kinds[static_cast<int>(c.kind)]);
                    },
                    [](const Transcript &c) {
                      return fmt::format("transcript id='{}' limit={} offset={}", c.id, c.limit,
                                         c.offset);
                    },
                    [](const History &c) {
                      return fmt::format("history id='{}' limit={} offset={}", c.id, c.limit,
                                         c.offset);
                    },
                    [](const Export &c) {
                      // Only json prints as json and every other value prints markdown, so a new
                      // format would show as markdown here.
                      return fmt::format("export id='{}' format={} output={} force={}", c.id,
                                         c.format == ExportFormat::json ? "json" : "markdown",
                                         opt(c.output), c.force);
                    },
                },
                m.command);
          },
      },
      args.command);
  // Global fields come first and the command part last, in the fixed order every expected string
  // in Records follows; bools print as true or false.
  return fmt::format("base={} db_path={} json={} program={} {}", opt(args.base), opt(args.db_path),
                     args.json, opt(args.program), command);
}

// Takes the arguments by value and inserts the program name in front, as argv[0] would be, so the
// parser sees a normal invocation; the program-name case builds its argv by hand to test a
// different first word.
std::vector<std::string> words(std::vector<std::string> rest) {
  rest.insert(rest.begin(), "ovrin");
  return rest;
}

// One accepted invocation: name labels the case in failure output, env holds the base value and
// then the database path value as the environment cases use them, and expected is the full
// describe line.
struct ParseCase {
  const char *name;
  std::vector<std::string> argv;
  Environment env;
  std::string expected;
};

// The accepted cases show that --json and the path options are taken before, between and after
// command words, that a value may be attached with =, and that numbers are plain decimal with an
// optional plus (010 gives 10, +5 gives 5). Defaults are limit 20 for list and history and 200 for
// transcript; limits reach 200 for list and 500 for transcript, and offset reaches 4294967295. The
// token -- ends option parsing, a command-line value beats the environment, and a global repeated
// on a later level wins.
TEST(CliParseTest, Records) {
  const std::vector<ParseCase> cases = {
      {"doctor", words({"doctor"}), {}, "base=- db_path=- json=false program='ovrin' doctor"},
      {"json before doctor",
       words({"--json", "doctor"}),
       {},
       "base=- db_path=- json=true program='ovrin' doctor"},
      {"json after doctor",
       words({"doctor", "--json"}),
       {},
       "base=- db_path=- json=true program='ovrin' doctor"},
      {"mcp with db path",
       words({"mcp", "--db-path", "f.db"}),
       {},
       "base=- db_path='f.db' json=false program='ovrin' mcp"},
      {"attached value",
       words({"--base=/data", "doctor"}),
       {},
       "base='/data' db_path=- json=false program='ovrin' doctor"},
      {"list defaults",
       words({"meetings", "list"}),
       {},
       "base=- db_path=- json=false program='ovrin' list query=- series_id=- limit=20 offset=0"},
      {"json between meetings and list",
       words({"meetings", "--json", "list"}),
       {},
       "base=- db_path=- json=true program='ovrin' list query=- series_id=- limit=20 offset=0"},
      {"json after list",
       words({"meetings", "list", "--json"}),
       {},
       "base=- db_path=- json=true program='ovrin' list query=- series_id=- limit=20 offset=0"},
      {"decimal only: 010 is ten, +5 is five",
       words({"meetings", "list", "--limit", "010", "--offset", "+5"}),
       {},
       "base=- db_path=- json=false program='ovrin' list query=- series_id=- limit=10 offset=5"},
      {"upper bounds",
       words({"meetings", "list", "--limit", "200", "--offset", "4294967295"}),
       {},
       "base=- db_path=- json=false program='ovrin' list query=- series_id=- limit=200 "
       "offset=4294967295"},
      {"empty query is present",
       words({"meetings", "list", "-q", ""}),
       {},
       "base=- db_path=- json=false program='ovrin' list query='' series_id=- limit=20 offset=0"},
      {"query and series combine",
       words({"meetings", "list", "--query", "plan", "--series-id", "s1"}),
       {},
       "base=- db_path=- json=false program='ovrin' list query='plan' series_id='s1' limit=20 "
       "offset=0"},
      {"get keeps the id unchanged",
       words({"meetings", "get", " a b "}),
       {},
       "base=- db_path=- json=false program='ovrin' get id=' a b '"},
      {"an id after -- may look like an option",
       words({"meetings", "get", "--", "--json"}),
       {},
       "base=- db_path=- json=false program='ovrin' get id='--json'"},
      {"note default kind",
       words({"meetings", "note", "m1"}),
       {},
       "base=- db_path=- json=false program='ovrin' note id='m1' kind=note"},
      {"note summary",
       words({"meetings", "note", "m1", "--kind", "summary"}),
       {},
       "base=- db_path=- json=false program='ovrin' note id='m1' kind=summary"},
      {"note all",
       words({"meetings", "note", "--kind", "all", "m1"}),
       {},
       "base=- db_path=- json=false program='ovrin' note id='m1' kind=all"},
      {"transcript defaults",
       words({"meetings", "transcript", "m1"}),
       {},
       "base=- db_path=- json=false program='ovrin' transcript id='m1' limit=200 offset=0"},
      {"transcript limit 500",
       words({"meetings", "transcript", "m1", "--limit", "500"}),
       {},
       "base=- db_path=- json=false program='ovrin' transcript id='m1' limit=500 offset=0"},
      {"history",
       words({"meetings", "history", "m1", "--offset", "3"}),
       {},
       "base=- db_path=- json=false program='ovrin' history id='m1' limit=20 offset=3"},
      {"export defaults",
       words({"meetings", "export", "m1"}),
       {},
       "base=- db_path=- json=false program='ovrin' export id='m1' format=markdown output=- "
       "force=false"},
      {"export to a file with force",
       words({"meetings", "export", "m1", "-o", "out.json", "--force", "--format", "json"}),
       {},
       "base=- db_path=- json=false program='ovrin' export id='m1' format=json output='out.json' "
       "force=true"},
      {"environment fills both paths",
       words({"doctor"}),
       {"/env-base", "/env.db"},
       "base='/env-base' db_path='/env.db' json=false program='ovrin' doctor"},
      {"command line wins over the environment",
       words({"--db-path", "/cli.db", "meetings", "--base", "/cli-base", "list"}),
       {"/env-base", "/env.db"},
       "base='/cli-base' db_path='/cli.db' json=false program='ovrin' list query=- series_id=- "
       "limit=20 offset=0"},
      {"a global given on two levels takes the later one",
       words({"--base", "/a", "meetings", "--base", "/b", "get", "m1"}),
       {},
       "base='/b' db_path=- json=false program='ovrin' get id='m1'"},
      {"program name kept as invoked",
       {"/usr/local/bin/ovrin-dev", "doctor"},
       {},
       "base=- db_path=- json=false program='/usr/local/bin/ovrin-dev' doctor"},
  };
  for (const ParseCase &c : cases) {
    // Attaches the case name to any failure in this iteration, so the failing row can be
    // identified.
    SCOPED_TRACE(c.name);
    auto args = parse(c.argv, c.env);
    // Stops this case before a failed result is dereferenced and prints the parser's message.
    ASSERT_TRUE(args.has_value()) << args.error().text;
    EXPECT_EQ(describe(*args), c.expected);
  }
}

// One rejected invocation; kind is the OutcomeKind the error must carry.
struct OutcomeCase {
  const char *name;
  std::vector<std::string> argv;
  Environment env;
  OutcomeKind kind;
};

// Help and version requests are also returned on the error side, each with its own kind. -V and
// --version count only at the root, and help for an unknown command is an argument error. No
// command at all, or meetings alone even after a root --json, gives help_on_missing. --json alone,
// a --db-path under meetings, or a set environment base turns the same lack of a command into an
// argument error.
TEST(CliParseTest, Outcomes) {
  // Only the base is set and the database path stays absent; that alone changes the
  // bare-invocation outcomes.
  const Environment base_env{"/env-base", std::nullopt};
  // The other rejections: empty path values on the command line or in the environment, limits
  // outside their ranges, offsets above 4294967295, numbers that are not plain decimal, enum words
  // in another letter case, ids and queries that are not valid UTF-8, --force without -o, a value
  // given to --json, and any option repeated on the same level.
  const std::vector<OutcomeCase> cases = {
      {"--help", words({"--help"}), {}, OutcomeKind::help_requested},
      {"-h below list", words({"meetings", "list", "-h"}), {}, OutcomeKind::help_requested},
      {"help subcommand", words({"help", "meetings", "export"}), {}, OutcomeKind::help_requested},
      {"meetings help subcommand",
       words({"meetings", "help", "get"}),
       {},
       OutcomeKind::help_requested},
      {"help of an unknown command", words({"help", "nothing"}), {}, OutcomeKind::argument_error},
      {"-V", words({"-V"}), {}, OutcomeKind::version_requested},
      {"--version", words({"--version"}), {}, OutcomeKind::version_requested},
      {"-V below the root", words({"meetings", "-V"}), {}, OutcomeKind::argument_error},
      {"--version below doctor", words({"doctor", "--version"}), {}, OutcomeKind::argument_error},
      {"nothing", words({}), {}, OutcomeKind::help_on_missing},
      {"meetings alone", words({"meetings"}), {}, OutcomeKind::help_on_missing},
      {"meetings after a root --json",
       words({"--json", "meetings"}),
       {},
       OutcomeKind::help_on_missing},
      {"root with only --json", words({"--json"}), {}, OutcomeKind::argument_error},
      {"meetings with only a db path",
       words({"meetings", "--db-path", "x"}),
       {},
       OutcomeKind::argument_error},
      {"nothing, environment set", words({}), base_env, OutcomeKind::argument_error},
      {"meetings alone, environment set", words({"meetings"}), base_env,
       OutcomeKind::argument_error},
      {"unknown command", words({"meeting"}), {}, OutcomeKind::argument_error},
      {"unknown option",
       words({"meetings", "list", "--limits", "2"}),
       {},
       OutcomeKind::argument_error},
      {"two commands", words({"doctor", "mcp"}), {}, OutcomeKind::argument_error},
      {"missing id", words({"meetings", "get"}), {}, OutcomeKind::argument_error},
      {"extra positional", words({"meetings", "get", "a", "b"}), {}, OutcomeKind::argument_error},
      {"option without value",
       words({"meetings", "list", "--limit"}),
       {},
       OutcomeKind::argument_error},
      {"empty --base", words({"--base", "", "doctor"}), {}, OutcomeKind::argument_error},
      {"empty --base= does not swallow the command",
       words({"--base=", "doctor"}),
       {},
       OutcomeKind::argument_error},
      {"empty --db-path", words({"doctor", "--db-path="}), {}, OutcomeKind::argument_error},
      {"empty --output",
       words({"meetings", "export", "m1", "-o", ""}),
       {},
       OutcomeKind::argument_error},
      {"empty OVRIN_BASE", words({"doctor"}), {"", std::nullopt}, OutcomeKind::argument_error},
      {"empty OVRIN_DB_PATH", words({"doctor"}), {std::nullopt, ""}, OutcomeKind::argument_error},
      {"list limit 0",
       words({"meetings", "list", "--limit", "0"}),
       {},
       OutcomeKind::argument_error},
      {"list limit 201",
       words({"meetings", "list", "--limit", "201"}),
       {},
       OutcomeKind::argument_error},
      {"history limit 0",
       words({"meetings", "history", "m", "--limit", "0"}),
       {},
       OutcomeKind::argument_error},
      {"transcript limit 501",
       words({"meetings", "transcript", "m", "--limit", "501"}),
       {},
       OutcomeKind::argument_error},
      {"offset 4294967296",
       words({"meetings", "list", "--offset", "4294967296"}),
       {},
       OutcomeKind::argument_error},
      {"hexadecimal",
       words({"meetings", "list", "--limit", "0x10"}),
       {},
       OutcomeKind::argument_error},
      {"negative", words({"meetings", "list", "--offset", "-1"}), {}, OutcomeKind::argument_error},
      {"fraction", words({"meetings", "list", "--limit", "1.5"}), {}, OutcomeKind::argument_error},
      {"kind in other letter case",
       words({"meetings", "note", "m", "--kind", "Summary"}),
       {},
       OutcomeKind::argument_error},
      {"format not in the list",
       words({"meetings", "export", "m", "--format", "md"}),
       {},
       OutcomeKind::argument_error},
      {"id not UTF-8", words({"meetings", "get", "a\xff"}), {}, OutcomeKind::argument_error},
      {"query not UTF-8",
       words({"meetings", "list", "-q", "\xc3"}),
       {},
       OutcomeKind::argument_error},
      {"series id not UTF-8",
       words({"meetings", "list", "--series-id", "\xed\xa0\x80"}),
       {},
       OutcomeKind::argument_error},
      {"force without output",
       words({"meetings", "export", "m1", "--force"}),
       {},
       OutcomeKind::argument_error},
      {"--json twice on one level",
       words({"--json", "--json", "doctor"}),
       {},
       OutcomeKind::argument_error},
      {"--json with a value", words({"--json=false", "doctor"}), {}, OutcomeKind::argument_error},
      {"--limit twice",
       words({"meetings", "list", "--limit", "1", "--limit", "2"}),
       {},
       OutcomeKind::argument_error},
      {"--db-path twice",
       words({"doctor", "--db-path", "a", "--db-path", "b"}),
       {},
       OutcomeKind::argument_error},
  };
  for (const OutcomeCase &c : cases) {
    SCOPED_TRACE(c.name);
    auto args = parse(c.argv, c.env);
    // If parsing succeeds by mistake, the message prints what was parsed, since there is no error
    // text to show.
    ASSERT_FALSE(args.has_value()) << describe(*args);
    // Both kinds are cast to int so that a mismatch prints as two numbers.
    EXPECT_EQ(static_cast<int>(args.error().kind), static_cast<int>(c.kind)) << args.error().text;
    // Every outcome, help and version included, must carry text for the caller to show.
    EXPECT_FALSE(args.error().text.empty());
  }
}

// The version request returns its complete output, trailing newline included, as the error text.
TEST(CliParseTest, VersionText) {
  auto args = parse(words({"-V"}), {});
  ASSERT_FALSE(args.has_value());
  EXPECT_EQ(args.error().text, "ovrin 0.1.0\n");
}

// Unlike ids and queries, paths are not checked for UTF-8; the bytes reach the path unchanged, and
// native() exposes them for the comparison.
TEST(CliParseTest, NonUtf8PathsAreTakenAsBytes) {
  auto args = parse(words({"--db-path", "/data/\xff.db", "doctor"}), {});
  ASSERT_TRUE(args.has_value()) << args.error().text;
  EXPECT_EQ(args->db_path->native(), "/data/\xff.db");
}

} // namespace
} // namespace ovrin::cli
