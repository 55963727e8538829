#include "mcp/resource_uri.hpp"
#include "mcp/url.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace ovrin::mcp {
namespace {

nlohmann::json load_vectors() {
  const char *root = std::getenv("OVRIN_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/apps/cli/tests/data/url-vectors.json");
  return nlohmann::json::parse(in).at("vectors");
}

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

// Each input with the URL Standard's results as a browser-grade parser gives
// them, and the resource it must name.
TEST(UrlVectors, ParserMatchesTheUrlStandard) {
  const auto vectors = load_vectors();
  ASSERT_GE(vectors.size(), 70u);
  for (const auto &[input, expected] : vectors.items()) {
    SCOPED_TRACE(input);
    const auto url = parse_url(input);
    if (expected == "invalid") {
      EXPECT_FALSE(url.has_value());
      EXPECT_EQ(resource_outcome(input), (nlohmann::json{{"error", "invalid Ovrin resource URI"}}));
      continue;
    }
    ASSERT_TRUE(url.has_value());
    nlohmann::json got = {
        {"scheme", url->scheme},
        {"host", url->host ? nlohmann::json(*url->host) : nlohmann::json()},
        {"port", url->port ? nlohmann::json(*url->port) : nlohmann::json()},
        {"path", url->pathname()},
        {"query", url->query ? nlohmann::json(*url->query) : nlohmann::json()},
        {"query_pairs", nlohmann::json::array()},
        {"href", url->href()},
        {"special", expected.at("special")},
    };
    for (const auto &[name, value] : parse_form_urlencoded(url->query.value_or(""))) {
      got["query_pairs"].push_back({name, value});
    }
    auto want = expected;
    want.erase("resource");
    EXPECT_EQ(got, want);
    EXPECT_EQ(resource_outcome(input), expected.at("resource"));
  }
}

TEST(UrlParser, SpecialSchemesAndHosts) {
  struct Case {
    const char *name;
    const char *input;
    const char *href; // nullptr: no URL
  };
  const Case cases[] = {
      {"default port dropped", "HTTP://Example.COM:80/a/../b", "http://example.com/b"},
      {"backslashes in special path", "https://h\\a\\b", "https://h/a/b"},
      {"empty special host", "http:///", nullptr},
      {"ipv4 forms", "http://0x7f.1/", "http://127.0.0.1/"},
      {"ipv4 out of range", "http://1.2.3.256/", nullptr},
      {"ipv6 compressed", "ovrin://[1:0:0:2:0:0:0:3]/x", "ovrin://[1:0:0:2::3]/x"},
      {"ipv6 with ipv4 tail", "ovrin://[::ffff:1.2.3.4]/", "ovrin://[::ffff:102:304]/"},
      {"port too big", "ovrin://h:65536/", nullptr},
      {"forbidden domain code point", "http://a%25b/", nullptr},
      {"userinfo without host", "ovrin://u@/x", nullptr},
      {"file drive letter", "file:///C|/x/../y", "file:///C:/y"},
      {"file localhost", "file://LOCALHOST/x", "file:///x"},
      {"fragment encoded", "ovrin://h/p#a b`", "ovrin://h/p#a%20b%60"},
      {"query special set", "http://h/?a'b", "http://h/?a%27b"},
      {"query non-special keeps quote", "ovrin://h/?a'b", "ovrin://h/?a'b"},
      {"no host, leading empty segment", "ovrin:/.//x", "ovrin:/.//x"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto url = parse_url(c.input);
    if (c.href == nullptr) {
      EXPECT_FALSE(url.has_value());
    } else {
      ASSERT_TRUE(url.has_value());
      EXPECT_EQ(url->href(), c.href);
    }
  }
}

TEST(ResourceUri, DecimalNumbers) {
  struct Case {
    const char *text;
    std::optional<std::uint32_t> value;
  };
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
