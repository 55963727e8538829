/*
 * Checks parse_url, href and pathname against a JSON file of vectors and against a table of
 * special-scheme, host, port and percent-encoding cases. Each vector maps an input either to
 * "invalid", which must fail to parse, or to an object. That object is compared whole with one
 * rebuilt from the parsed Url, including the query split into form-urlencoded pairs.
 */
#include "ovrin/url/form_urlencoded.hpp"
#include "ovrin/url/url.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

namespace ovrin::url {
namespace {

// Reads the file below OVRIN_SOURCE_DIR, or below the working directory when that is unset; at()
// throws if there is no "vectors" key, which fails the test.
nlohmann::json load_vectors() {
  const char *root = std::getenv("OVRIN_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/libs/url/tests/data/url-vectors.json");
  return nlohmann::json::parse(in).at("vectors");
}

// Each input with the URL Standard's results as a browser-grade parser gives
// them ("resource" is what the MCP server makes of it, checked there).
TEST(UrlVectors, ParserMatchesTheUrlStandard) {
  const auto vectors = load_vectors();
  // A minimum count keeps a truncated or wrong file from passing while checking almost nothing.
  ASSERT_GE(vectors.size(), 70u);
  for (const auto &[input, expected] : vectors.items()) {
    SCOPED_TRACE(input);
    const auto url = parse_url(input);
    if (expected == "invalid") {
      EXPECT_FALSE(url.has_value());
      continue;
    }
    ASSERT_TRUE(url.has_value());
    // "special" is copied from the expectation, so the comparison never checks it; an absent host,
    // port or query becomes JSON null.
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
    // An absent query parses as the empty text, which leaves query_pairs empty.
    for (const auto &[name, value] : parse_form_urlencoded(url->query.value_or(""))) {
      got["query_pairs"].push_back({name, value});
    }
    auto want = expected;
    // "resource" is the one expected key that nothing here computes, so it is dropped before the
    // whole-object comparison.
    want.erase("resource");
    EXPECT_EQ(got, want);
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
    // A null href means the input must fail to parse at all.
    if (c.href == nullptr) {
      EXPECT_FALSE(url.has_value());
    } else {
      ASSERT_TRUE(url.has_value());
      EXPECT_EQ(url->href(), c.href);
    }
  }
}

} // namespace
} // namespace ovrin::url
