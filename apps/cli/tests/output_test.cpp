/*
 * Checks the command-line JSON envelope and file output. output::json wraps data in
 * schema_version, command, data and an optional pagination, printed with two-space indents;
 * ordered_json data keeps insertion order, while nlohmann::json data comes out with sorted keys;
 * text that is not valid UTF-8 fails as operation_failed. write_or_emit writes only where nothing
 * exists at the path, unless told to replace.
 */
#include "output.hpp"

#include "support/fixture_db.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace ovrin::output {
namespace {

using Json = nlohmann::json;
using nlohmann::ordered_json;

// pagination is optional and is handed to output::json as a pointer only when present.
struct EnvelopeCase {
  const char *name;
  std::string command;
  ordered_json data;
  std::optional<ordered_json> pagination;
  std::string expected;
};

TEST(OutputTest, EnvelopeOfRecordsKeepsFieldOrder) {
  ordered_json record;
  record["title"] = "Weekly";
  record["id"] = "m1";
  record["participants"] = Json::array();
  record["metadata"] = Json::object();
  record["note"] = nullptr;
  record["words"] = ordered_json::array({1, 2.5, true});
  ordered_json pagination;
  pagination["offset"] = 0;
  pagination["limit"] = 20;
  pagination["returned"] = 0;
  pagination["total"] = nullptr;
  pagination["next_offset"] = nullptr;

  const std::vector<EnvelopeCase> cases = {
      {"record without pagination has three keys", "meetings.get", record, std::nullopt,
       R"({
  "schema_version": "1",
  "command": "meetings.get",
  "data": {
    "title": "Weekly",
    "id": "m1",
    "participants": [],
    "metadata": {},
    "note": null,
    "words": [
      1,
      2.5,
      true
    ]
  }
})"},
      {"empty list with pagination", "meetings.list", ordered_json::array(), pagination,
       R"({
  "schema_version": "1",
  "command": "meetings.list",
  "data": [],
  "pagination": {
    "offset": 0,
    "limit": 20,
    "returned": 0,
    "total": null,
    "next_offset": null
  }
})"},
      {"absent value", "meetings.note", nullptr, std::nullopt,
       "{\n  \"schema_version\": \"1\",\n  \"command\": \"meetings.note\",\n  \"data\": null\n}"},
      {"string escaping", "doctor",
       ordered_json("q\"b\\s\bt\tn\nf\fr\ru\x1f"
                    "d\x7f"
                    "e\xC3\xA9"
                    "s\xF0\x9F\x98\x80/"),
       std::nullopt,
       "{\n  \"schema_version\": \"1\",\n  \"command\": \"doctor\",\n"
       "  \"data\": \"q\\\"b\\\\s\\bt\\tn\\nf\\fr\\ru\\u001fd\x7f"
       "e\xC3\xA9"
       "s\xF0\x9F\x98\x80/\"\n}"},
  };
  for (const EnvelopeCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A null pagination pointer leaves the key out, giving the three keys of the first case.
    auto text = output::json(c.command, c.data, c.pagination ? &*c.pagination : nullptr);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.expected);
  }
}

TEST(OutputTest, GenericValuesKeepSortedKeysInsideTheEnvelope) {
  nlohmann::json data;
  data["format"] = "markdown";
  data["content"] = "# Weekly\n";
  // z is inserted before a but printed after it, because nlohmann::json keeps keys sorted, while
  // the envelope keys keep their fixed order.
  data["nested"] = {{"z", 1}, {"a", Json::object()}};
  auto text = output::json("meetings.export", data);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, R"({
  "schema_version": "1",
  "command": "meetings.export",
  "data": {
    "content": "# Weekly\n",
    "format": "markdown",
    "nested": {
      "a": {},
      "z": 1
    }
  }
})");
}

TEST(OutputTest, InvalidUtf8FailsAsSerializeOutput) {
  // A lone 0xff byte is not valid UTF-8, so serialization fails with the message prefix kept;
  // raw_json fails the same way.
  auto text = output::json("doctor", ordered_json("a\xff"));
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().code(), "operation_failed");
  EXPECT_TRUE(text.error().message().starts_with("serialize output failed: "))
      << text.error().message();
  auto raw = raw_json(ordered_json::array({"\xff"}));
  ASSERT_FALSE(raw.has_value());
  EXPECT_TRUE(raw.error().message().starts_with("serialize output failed: "));
}

TEST(OutputTest, RawJsonIsThePrettyFormAlone) {
  ordered_json record;
  record["id"] = "m1";
  record["transcripts"] = ordered_json::array();
  // raw_json gives the same pretty form with no envelope around it.
  auto text = raw_json(record);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "{\n  \"id\": \"m1\",\n  \"transcripts\": []\n}");
}

void write_text(const std::filesystem::path &path, const std::string &content) {
  std::ofstream(path, std::ios::binary) << content;
}

TEST(OutputTest, ExistingThingsAtThePathAreNeverTouched) {
  test::TempDir dir;
  write_text(dir.file("file.md"), "old content");
  std::filesystem::create_directory(dir.file("folder"));
  // A dangling link counts as existing even though its target is missing, and refusing must not
  // create that target.
  std::filesystem::create_symlink(dir.file("missing-target"), dir.file("dangling"));
  std::filesystem::create_symlink(dir.file("file.md"), dir.file("link"));

  for (const char *name : {"file.md", "folder", "dangling", "link"}) {
    SCOPED_TRACE(name);
    const auto path = dir.file(name);
    auto result = write_or_emit("new", path, Existing::refuse);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code(), "output_exists");
    EXPECT_EQ(result.error().message(),
              "output file already exists at " + path.string() + "; pass --force to overwrite it");
  }
  EXPECT_EQ(test::read_file(dir.file("file.md")), "old content");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing-target")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling")));
}

TEST(OutputTest, NewFileGetsExactlyTheContent) {
  test::TempDir dir;
  const auto path = dir.file("m1.md");
  ASSERT_TRUE(write_or_emit("# Title\n\nbody", path, Existing::refuse).has_value());
  EXPECT_EQ(test::read_file(path), "# Title\n\nbody");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // umask can only be read by setting it, so it is set to 0 and restored at once; the file mode
  // must be 0666 minus the mask, for example 0644 under a mask of 022.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(OutputTest, ForceReplacesALongerFileCompletely) {
  test::TempDir dir;
  const auto path = dir.file("m1.json");
  // A 4096-byte file replaced with two bytes must hold only those two, so replacing truncates;
  // replace also creates a file that did not exist.
  write_text(path, std::string(4096, 'x'));
  ASSERT_TRUE(write_or_emit("{}", path, Existing::replace).has_value());
  EXPECT_EQ(test::read_file(path), "{}");
  ASSERT_TRUE(write_or_emit("new", dir.file("fresh"), Existing::replace).has_value());
  EXPECT_EQ(test::read_file(dir.file("fresh")), "new");
}

TEST(OutputTest, MissingDirectoryIsAWriteFailure) {
  test::TempDir dir;
  // Both modes report the same OS error text and exit code 1 when the parent directory is missing.
  for (Existing existing : {Existing::refuse, Existing::replace}) {
    auto result = write_or_emit("x", dir.file("no-such-dir/m1.md"), existing);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(),
              "write export failed: No such file or directory (os error 2)");
    EXPECT_EQ(result.error().exit_code(), 1);
  }
}

} // namespace
} // namespace ovrin::output
