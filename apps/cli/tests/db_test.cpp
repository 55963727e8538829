/*
 * Tests how the database path is chosen and how a missing file is reported. resolve_path takes the
 * parsed arguments and an optional home directory. An explicit db_path is returned as given;
 * otherwise a base directory gets app.db appended; otherwise a folder under the home directory's
 * data folder is chosen, and with no home the call fails. The folder depends on the last component
 * of the program name and on which candidate already holds a regular app.db. open reports any path
 * that is not a regular file as database-not-found with exit code 3.
 */
#include "db.hpp"

#include "support/fixture_db.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace ovrin::db {
namespace {

namespace fs = std::filesystem;

// Minimal Args for the path tests: the doctor command with only the program name set and both path
// options empty.
cli::Args args_with(std::optional<std::string> program) {
  cli::Args args;
  args.command = cli::Doctor{};
  args.program = std::move(program);
  return args;
}

// Creates an empty regular file, making its parent directories first so deep paths work in a fresh
// temporary directory.
void touch(const fs::path &path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "";
}

TEST(ResolvePathTest, OptionsComeFirst) {
  cli::Args args = args_with("ovrin");
  // A relative path containing a tilde comes back unchanged, so db_path gets no home expansion and
  // no joining with base, and it wins over base.
  args.db_path = "rel/~/x.db";
  args.base = "/base";
  auto path = resolve_path(args, std::nullopt);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, fs::path("rel/~/x.db"));

  args.db_path.reset();
  // With or without a trailing slash on base, the result has exactly one separator before app.db.
  for (const char *base : {"/base", "/base/"}) {
    SCOPED_TRACE(base);
    args.base = base;
    path = resolve_path(args, std::nullopt);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->native(), "/base/app.db");
  }
}

// With no home, no base and no db_path, resolution fails with exit code 1.
TEST(ResolvePathTest, NoHomeDirectory) {
  auto path = resolve_path(args_with("ovrin"), std::nullopt);
  ASSERT_FALSE(path.has_value());
  EXPECT_EQ(path.error().message(), "resolve database path failed: data directory is unavailable");
  EXPECT_EQ(path.error().exit_code(), 1);
}

// Trailing slashes are dropped before the name is read. Only a last component exactly equal to the
// dev or staging name selects that folder. Other letter case, longer names, non-UTF-8 bytes, empty
// or absent names, and names where the dev form is a parent directory all fall back to the
// default. The named folders are chosen even though only the default folder holds a file.
TEST(ResolvePathTest, InvocationNames) {
  test::TempDir home;
  const fs::path data = home.path() / "Library/Application Support";
  touch(data / "ovrin/app.db");
  struct Case {
    const char *name;
    std::optional<std::string> program;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"staging, untested", "ovrin-staging", data / "com.lunefield.ovrin.staging/app.db"},
      {"dev through a path", "/opt/bin/ovrin-dev", data / "com.lunefield.ovrin.dev/app.db"},
      {"other letter case", "OVRIN-STAGING", data / "ovrin/app.db"},
      {"longer name", "ovrin-devel", data / "ovrin/app.db"},
      {"not UTF-8", "ovrin-dev\xff", data / "ovrin/app.db"},
      {"no program name", std::nullopt, data / "ovrin/app.db"},
      {"empty program name", "", data / "ovrin/app.db"},
      {"trailing slash", "ovrin-dev/", data / "com.lunefield.ovrin.dev/app.db"},
      {"trailing slashes after a path", "/opt//ovrin-staging//",
       data / "com.lunefield.ovrin.staging/app.db"},
      {"slashes only", "/", data / "ovrin/app.db"},
      {"slashes only, doubled", "//", data / "ovrin/app.db"},
      {"dev as a folder above", "ovrin-dev/x/", data / "ovrin/app.db"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto path = resolve_path(args_with(c.program), home.path());
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, c.expected);
  }
}

// With a plain program name, the first folder is used when it holds a regular app.db or when
// neither folder does. The second is used only when it holds the file and the first does not. A
// directory named app.db in the first folder does not count as a file.
TEST(ResolvePathTest, DefaultFolders) {
  struct Case {
    const char *name;
    bool primary_file;
    bool primary_dir;
    bool secondary_file;
    const char *expected;
  };
  const std::vector<Case> cases = {
      {"neither holds one", false, false, false, "ovrin"},
      {"only the second", false, false, true, "com.lunefield.ovrin"},
      {"both", true, false, true, "ovrin"},
      {"first is a directory", false, true, true, "com.lunefield.ovrin"},
      {"first is a directory, no second", false, true, false, "ovrin"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh home for each case, so files from an earlier row cannot affect the choice.
    test::TempDir home;
    const fs::path data = home.path() / "Library/Application Support";
    if (c.primary_file)
      touch(data / "ovrin/app.db");
    if (c.primary_dir)
      fs::create_directories(data / "ovrin/app.db");
    if (c.secondary_file)
      touch(data / "com.lunefield.ovrin/app.db");
    auto path = resolve_path(args_with("ovrin"), home.path());
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, data / c.expected / "app.db");
  }
}

// A missing file, a directory, and a path under a missing parent all count as not found, with a
// message that names the path and exit code 3.
TEST(OpenTest, NoRegularFileIsDatabaseNotFound) {
  test::TempDir dir;
  fs::create_directory(dir.file("folder"));
  for (const fs::path &path :
       {dir.file("missing.db"), dir.file("folder"), dir.file("app.db") / "app.db"}) {
    SCOPED_TRACE(path.string());
    cli::Args args = args_with("ovrin");
    args.db_path = path;
    auto db = open(args);
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error().message(), "Ovrin database not found at " + path.string() +
                                        "; start Ovrin once or pass --db-path");
    EXPECT_EQ(db.error().exit_code(), 3);
  }
}

} // namespace
} // namespace ovrin::db
