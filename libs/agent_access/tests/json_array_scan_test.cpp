#include "ovrin/agent_access/json_array_scan.hpp"
#include "ovrin/agent_access/json_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ovrin::agent_access {
namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The scan agrees with the full parse: accepted exactly when the parse gives
// an array, with its size, and each element text parses to that element.
void expect_agrees(const std::string &text) {
  const auto parsed = parse_json_text(text);
  const bool is_array = parsed && parsed->is_array();
  const auto scan = scan_json_array(text, 0, 1000);
  ASSERT_EQ(scan.has_value(), is_array) << (parsed ? parsed->dump() : parsed.error());
  if (!scan) {
    return;
  }
  ASSERT_EQ(scan->size, parsed->size());
  ASSERT_EQ(scan->elements.size(), parsed->size());
  for (std::size_t i = 0; i < scan->size; ++i) {
    const auto element = parse_json_text(scan->elements[i]);
    ASSERT_TRUE(element.has_value());
    EXPECT_EQ(*element, (*parsed)[i]);
  }
}

TEST(ScanJsonArray, AgreesWithTheParser) {
  const std::string cases[] = {
      "[]",
      " [ ] ",
      "[1]",
      "[1,2,3]",
      "[ {\"a\" : [1, {\"b\":null}]} , \"s\", true, false, null ]",
      "[-0, 0.5, -1.25e+3, 1E-2, 12345678901234567890123, 1e308, 1.7976931348623157e308]",
      "[1e309]",
      "[1.8e308]",
      "[-1e400]",
      "[1e-400]",
      "[0.0000e999999999]",
      "[0e999]",
      "[" + std::string(310, '9') + "]",
      "[" + std::string(308, '9') + "]",
      "[0." + std::string(400, '0') + "1e400]",
      "[10e308]",
      "[0.1e309]",
      "[01]",
      "[1.]",
      "[.5]",
      "[-]",
      "[+1]",
      "[1e]",
      "[1e+]",
      "[--1]",
      "[1,]",
      "[,1]",
      "[1 2]",
      "[",
      "]",
      "",
      " ",
      "{}",
      "null",
      "\"[1]\"",
      "[1]x",
      "[1] ",
      "[1]\n\t\r ",
      "[1][2]",
      "[tru]",
      "[nul]",
      "[falsey]",
      "[True]",
      "[\"\\u00e9\\ud83d\\ude00\"]",
      "[\"\\ud83d\"]",
      "[\"\\ude00\"]",
      "[\"\\ud83d\\u0041\"]",
      "[\"\\u12\"]",
      "[\"\\x\"]",
      "[\"\\/\\b\\f\\n\\r\\t\"]",
      "[\"\t\"]",
      "[\"\x7f\"]",
      "[\"\xC3\xA9\"]",
      "[\"\xC0\xAF\"]",
      "[\"\xED\xA0\x80\"]",
      "[\"\xF4\x90\x80\x80\"]",
      "[\"\xF0\x9F\x98\x80\"]",
      "[\"\xE2\x82\"]",
      "[\"\xFF\"]",
      "[\"unterminated]",
      "[{\"a\"}]",
      "[{\"a\":}]",
      "[{1:2}]",
      "[{\"a\":1,}]",
      "[{\"a\":1 \"b\":2}]",
      "\xEF\xBB\xBF[]",
      std::string("[1]\0", 4),
      "[\f1]",
      "[\v]",
      "[1]\x01",
      nested(127),
      nested(128),
      "[" + std::string(126, '{') + "]",
      "[" + nested(126) + "," + nested(127) + "]",
  };
  for (const auto &text : cases) {
    SCOPED_TRACE(text.substr(0, 80));
    expect_agrees(text);
  }
}

TEST(ScanJsonArray, DeepObjectsAtTheLimit) {
  std::string ok = "[";
  std::string bad = "[";
  for (int i = 0; i < 126; ++i) {
    ok += "{\"k\":";
  }
  ok += "1";
  for (int i = 0; i < 126; ++i) {
    ok += "}";
  }
  ok += "]";
  bad = "[" + ok + "]";
  expect_agrees(ok);
  expect_agrees(bad);
  EXPECT_TRUE(scan_json_array(ok, 0, 0).has_value());
  EXPECT_FALSE(scan_json_array(bad, 0, 0).has_value());
}

TEST(ScanJsonArray, PicksOnlyTheRequestedElements) {
  const auto scan = scan_json_array(R"([ 0 , {"a" : 1} ,"two",[3] ,4])", 1, 3);
  ASSERT_TRUE(scan.has_value());
  EXPECT_EQ(scan->size, 5U);
  EXPECT_EQ(scan->elements, (std::vector<std::string_view>{R"({"a" : 1})", "\"two\"", "[3]"}));
  const auto past = scan_json_array("[1,2]", 7, 500);
  ASSERT_TRUE(past.has_value());
  EXPECT_EQ(past->size, 2U);
  EXPECT_TRUE(past->elements.empty());
}

} // namespace
} // namespace ovrin::agent_access
