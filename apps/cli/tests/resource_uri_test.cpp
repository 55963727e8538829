/*
 * Checks the resource URI parser against the URL parser's shared test vectors, and the decimal
 * reader against a table of edge cases. resource_outcome turns each parse result into the JSON
 * shape the vector file records under "resource", or into {"error": message}. Each check is then a
 * single JSON equality.
 */
#include "mcp/resource_uri.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace ovrin::mcp {
namespace {

// Reads the vector file under OVRIN_SOURCE_DIR, or under the working directory when that variable
// is unset. A missing file, or one without "vectors", makes parse or at() throw and fails the
// test.
nlohmann::json load_vectors() {
  const char *root = std::getenv("OVRIN_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/libs/url/tests/data/url-vectors.json");
  return nlohmann::json::parse(in).at("vectors");
}

// Every rejection must carry code -32602, and only its message goes into the returned JSON.
nlohmann::json resource_outcome(const std::string &input) {
  const auto parsed = parse_resource_uri(input);
  if (!parsed) {
    EXPECT_EQ(parsed.error().code, -32602);
    return {{"error", parsed.error().message}};
  }
  return std::visit(
      [](const auto &r) -> nlohmann::json {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, ResourceUri::Meeting>) {
          return {{"meeting", r.meeting_id}};
        } else if constexpr (std::is_same_v<T, ResourceUri::Transcript>) {
          return {{"transcript", r.meeting_id}, {"offset", r.offset}, {"limit", r.limit}};
        } else {
          return {{"series", r.series_id}};
        }
      },
      parsed->value);
}

// Each input of the URL parser's vectors names the resource recorded beside
// it; text that is no URL is an invalid resource URI.
TEST(ResourceUri, UrlVectorsNameTheirResources) {
  const auto vectors = load_vectors();
  // Keeps a truncated or wrong vector file from passing with only a handful of checks.
  ASSERT_GE(vectors.size(), 70u);
  for (const auto &[input, expected] : vectors.items()) {
    SCOPED_TRACE(input);
    if (expected == "invalid") {
      EXPECT_EQ(resource_outcome(input), (nlohmann::json{{"error", "invalid Ovrin resource URI"}}));
    } else {
      EXPECT_EQ(resource_outcome(input), expected.at("resource"));
    }
  }
}

TEST(ResourceUri, DecimalNumbers) {
  struct Case {
    const char *text;
    std::optional<std::uint32_t> value;
  };
  // Covers both ends of the 32-bit range: 4294967295 is accepted and 4294967296 is not. One
  // leading plus is allowed, but any other sign, space or exponent is rejected.
  const Case cases[] = {
      {"0", 0u},
      {"+20", 20u},
      {"007", 7u},
      {"4294967295", 4294967295u},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"4294967296", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"++1", std::nullopt},
      {"1e3", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_decimal_u32(c.text), c.value);
  }
}

} // namespace
} // namespace ovrin::mcp
