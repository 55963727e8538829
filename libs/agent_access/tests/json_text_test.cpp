/*
 * Checks parse_json_text, which turns a whole text into one nlohmann::json value or an error
 * message. Accepted texts are compared by dumping the parsed value again; rejected ones by the
 * exact message. Some messages come from the function's own limits (nesting depth, byte order
 * mark, NUL bytes), and the rest pass on the library's parse error verbatim.
 */
#include "ovrin/agent_access/json_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ovrin::agent_access {
namespace {

// Builds depth nested empty arrays; for example, nested(2) is "[[]]", two levels deep.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseJsonText, AcceptsOneDocumentWithWhitespace) {
  struct Case {
    const char *name;
    std::string text;
    std::string dumped;
  };
  const Case cases[] = {
      {"object keys sorted", " {\"b\":1,\"a\":[true,null]}\n", R"({"a":[true,null],"b":1})"},
      {"bare null", "null", "null"},
      {"string", "\t\"x\\u00e9\"\r\n", "\"x\xC3\xA9\""},
      {"big integer reads as float", "123456789012345678901234567890", "1.2345678901234568e+29"},
      {"unsigned beyond int64", "18446744073709551615", "18446744073709551615"},
      {"127 levels", nested(127), nested(127)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_json_text(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->dump(), c.dumped);
  }
}

TEST(ParseJsonText, RejectsWithMessage) {
  struct Case {
    const char *name;
    std::string text;
    std::string error;
  };
  // 127 arrays around one object make 128 levels, so objects count toward the limit just as arrays
  // do. The NUL cases pass an explicit length because a char pointer alone would end the string at
  // the NUL.
  const Case cases[] = {
      {"128 levels", nested(128), "JSON nesting exceeds 127 levels"},
      {"128 levels of objects", std::string(127, '[') + "{\"a\":1}" + std::string(127, ']'),
       "JSON nesting exceeds 127 levels"},
      {"byte order mark", "\xEF\xBB\xBF{}", "JSON text begins with a byte order mark"},
      {"NUL after value", std::string("{}\0", 3), "JSON text contains a NUL byte"},
      {"NUL inside string", std::string("\"a\0b\"", 5), "JSON text contains a NUL byte"},
      {"empty", "",
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
       "parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"trailing text", "[1] x",
       "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error while "
       "parsing value - invalid literal; last read: '1] x'; expected end of input"},
      {"two words", "hello world",
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
       "parsing value - invalid literal; last read: 'h'"},
      {"invalid UTF-8 in string", "\"\xFF\"",
       "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while "
       "parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\xFF'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_json_text(c.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), c.error);
  }
}

} // namespace
} // namespace ovrin::agent_access
