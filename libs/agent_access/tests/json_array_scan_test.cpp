/*
 * Tests the scanner that counts the elements of a JSON array text and returns views of the
 * elements in a requested window, rejecting any text the full parser rejects. expect_agrees
 * accepts a scan only when the parse gives an array of the same size whose elements equal the
 * parses of the returned slices. The split variant must give the same answer whether its helper
 * runs the second part at once, at join, or alongside a worker thread.
 */
#include "array_split.hpp"
#include "inline_scan_helper.hpp"
#include "waiting_helper.hpp"

#include "ovrin/agent_access/json_array_scan.hpp"
#include "ovrin/agent_access/json_text.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <thread>

namespace ovrin::agent_access {
namespace {

// nested(2) is "[[]]"; the cases use it around the 127/128 level boundary.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The scan agrees with the full parse: accepted exactly when the parse gives
// an array, with its size, and each element text parses to that element.
void expect_agrees(const std::string &text) {
  const auto parsed = parse_json_text(text);
  const bool is_array = parsed && parsed->is_array();
  // Start 0 with count 1000 asks for every element, since no text here has more than 300. size
  // counts the whole array, while elements holds only the window.
  const auto scan = scan_json_array(text, 0, 1000);
  ASSERT_EQ(scan.has_value(), is_array) << (parsed ? parsed->dump() : parsed.error());
  if (!scan) {
    return;
  }
  ASSERT_EQ(scan->size, parsed->size());
  ASSERT_EQ(scan->elements.size(), parsed->size());
  // The assertion above ensures elements has size entries, so the loop stays in range. Each slice
  // must parse on its own to the parsed element.
  for (std::size_t i = 0; i < scan->size; ++i) {
    const auto element = parse_json_text(scan->elements[i]);
    ASSERT_TRUE(element.has_value());
    EXPECT_EQ(*element, (*parsed)[i]);
  }
}

TEST(ScanJsonArray, AgreesWithTheParser) {
  // Numbers sit at the edges of double range (1e308, 1e309, 1.8e308, 310 nines, a tiny fraction
  // with a huge exponent), where the scanner must match the parser's verdict, alongside every
  // malformed number shape. Strings cover escapes, surrogate pairs and lone halves, raw control
  // bytes, and malformed or out-of-range UTF-8. The rest covers structure faults, trailing bytes,
  // a byte order mark, an embedded NUL, form feed and vertical tab (which are not JSON white
  // space), and nesting at 127 and 128 levels.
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

// After a flat word object, the elements that follow are checked against its
// layout; every way of leaving that layout must still get the parser's verdict,
// also near the end of the text, where fewer than sixteen bytes are left.
TEST(ScanJsonArray, ElementsAfterALearnedLayout) {
  // The first element is the flat object the layout is learned from; each case changes one thing
  // about the element that follows it.
  const std::string word = R"({"text":"word0","speaker":"Speaker 0","start_ms":0,"end_ms":300})";
  struct Case {
    std::string name;
    std::string element;
  };
  const std::string long_text = std::string(40, 'x');
  // Each case leaves the layout in one way: string length or content, escapes, UTF-8, number form,
  // value kind, key, member count, white space or closing syntax. The forty-byte strings run past
  // sixteen bytes.
  const Case cases[] = {
      {"same layout", R"({"text":"w","speaker":"","start_ms":-12,"end_ms":123456789012345})"},
      {"long strings", "{\"text\":\"" + long_text + "\",\"speaker\":\"" + long_text +
                           "\",\"start_ms\":1,\"end_ms\":2}"},
      {"quote at 15", R"({"text":"abcdefghijklmno","speaker":"S","start_ms":1,"end_ms":2})"},
      {"quote at 16", R"({"text":"abcdefghijklmnop","speaker":"S","start_ms":1,"end_ms":2})"},
      {"escapes",
       R"({"text":"a\"b\\c\u00e9\ud83d\ude00\n","speaker":"S","start_ms":1,"end_ms":2})"},
      {"escape after 16",
       "{\"text\":\"" + long_text + "\\t\",\"speaker\":\"S\",\"start_ms\":1,\"end_ms\":2}"},
      {"bad escape", R"({"text":"a\x","speaker":"S","start_ms":1,"end_ms":2})"},
      {"lone surrogate", R"({"text":"\ud83d","speaker":"S","start_ms":1,"end_ms":2})"},
      {"raw tab", "{\"text\":\"a\tb\",\"speaker\":\"S\",\"start_ms\":1,\"end_ms\":2}"},
      {"raw NUL",
       std::string("{\"text\":\"a") + '\0' + "b\",\"speaker\":\"S\",\"start_ms\":1,\"end_ms\":2}"},
      {"NUL after number",
       std::string("{\"text\":\"a\",\"speaker\":\"S\",\"start_ms\":1") + '\0' + ",\"end_ms\":2}"},
      {"UTF-8", "{\"text\":\"caf\xC3\xA9 \xF0\x9F\x98\x80\",\"speaker\":\"S\",\"start_ms\":1,"
                "\"end_ms\":2}"},
      {"bad UTF-8", "{\"text\":\"caf\xC3\",\"speaker\":\"S\",\"start_ms\":1,\"end_ms\":2}"},
      {"surrogate in UTF-8", "{\"text\":\"\xED\xA0\x80\",\"speaker\":\"S\",\"start_ms\":1,"
                             "\"end_ms\":2}"},
      {"float", R"({"text":"a","speaker":"S","start_ms":1.5,"end_ms":2e3})"},
      {"overflow", R"({"text":"a","speaker":"S","start_ms":1,"end_ms":1e400})"},
      {"big integer",
       R"({"text":"a","speaker":"S","start_ms":123456789012345678901234,"end_ms":2})"},
      {"sixteen digits", R"({"text":"a","speaker":"S","start_ms":1234567890123456,"end_ms":2})"},
      {"leading zero", R"({"text":"a","speaker":"S","start_ms":01,"end_ms":2})"},
      {"minus zero", R"({"text":"a","speaker":"S","start_ms":-0,"end_ms":2})"},
      {"lone minus", R"({"text":"a","speaker":"S","start_ms":-,"end_ms":2})"},
      {"plus sign", R"({"text":"a","speaker":"S","start_ms":+1,"end_ms":2})"},
      {"string for number", R"({"text":"a","speaker":"S","start_ms":"1","end_ms":2})"},
      {"number for string", R"({"text":1,"speaker":"S","start_ms":1,"end_ms":2})"},
      {"literals", R"({"text":null,"speaker":true,"start_ms":false,"end_ms":2})"},
      {"bad literal", R"({"text":nul,"speaker":"S","start_ms":1,"end_ms":2})"},
      {"nested value", R"({"text":{"a":[1]},"speaker":"S","start_ms":1,"end_ms":2})"},
      {"other key", R"({"txt":"a","speaker":"S","start_ms":1,"end_ms":2})"},
      {"escaped key", R"({"t\u0065xt":"a","speaker":"S","start_ms":1,"end_ms":2})"},
      {"missing member", R"({"text":"a","speaker":"S","start_ms":1})"},
      {"extra member", R"({"text":"a","speaker":"S","start_ms":1,"end_ms":2,"x":3})"},
      {"whitespace", R"({ "text" : "a" , "speaker":"S","start_ms":1,"end_ms":2 })"},
      {"trailing comma", R"({"text":"a","speaker":"S","start_ms":1,"end_ms":2,})"},
      {"unclosed", R"({"text":"a","speaker":"S","start_ms":1,"end_ms":2)"},
      {"empty object", "{}"},
      {"not an object", "[1,2]"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    expect_agrees("[" + word + "," + c.element + "," + word + "]");
    expect_agrees("[" + word + "," + c.element + "]");
    expect_agrees("[" + word + ",\n " + c.element + " ]");
    // Cut short anywhere: the last piece is checked with few bytes left.
    for (std::size_t cut = 0; cut <= c.element.size(); ++cut) {
      expect_agrees("[" + word + "," + c.element.substr(0, cut));
      expect_agrees("[" + word + "," + c.element.substr(0, cut) + "]");
    }
  }
}

// A layout learned from a pretty or odd first element serves the same way.
TEST(ScanJsonArray, LayoutsOfOtherFirstElements) {
  // First elements include empty, pretty-printed, literal-valued, duplicate-key and escaped-key
  // objects; each is paired with matching, differing, faulty and unclosed seconds.
  const std::string firsts[] = {
      "{}",
      "{ }",
      "{\n  \"a\": 1,\n  \"b\": \"x\"\n}",
      R"({"a":true,"b":false,"c":null})",
      R"({"a":1,"a":2})",
      R"({"k\"ey":"v"})",
  };
  const std::string seconds[] = {
      "{}",
      "{ }",
      "{\n  \"a\": 2,\n  \"b\": \"yz\"\n}",
      "{\n  \"a\": 2,\n  \"b\": 3\n}",
      R"({"a":false,"b":true,"c":nul})",
      R"({"a":3,"a":"4"})",
      R"({"k\"ey":"w"})",
      R"({"k\"ey":"w")",
  };
  for (const auto &first : firsts) {
    for (const auto &second : seconds) {
      SCOPED_TRACE(first + " then " + second);
      expect_agrees("[" + first + "," + second + "," + second + "]");
      expect_agrees("[" + first + "," + second);
    }
  }
}

// Words of two kinds alternate, or of many kinds in turn (when layouts keep
// missing, the grammar alone checks a run of elements); a faulty element
// anywhere still fails the scan.
TEST(ScanJsonArray, MixedKindsOfWords) {
  // Five differently shaped words: cycle 2 alternates the first two, and cycle 5 rotates through
  // all of them.
  const std::string kinds[] = {
      R"({"text":"a","start_ms":1})", R"({"text":"b","start_ms":2,"confidence":0.5})",
      R"({"x":1,"text":"c"})",        R"({"text":"d","final":true})",
      R"({"speaker":"e"})",
  };
  for (const std::size_t cycle : {std::size_t{2}, std::size_t{5}}) {
    // Faults at 3, 9 and 270 fall inside the 300 words. 400 is never reached, so that run is the
    // clean list, which must be accepted.
    for (const std::size_t fault :
         {std::size_t{3}, std::size_t{9}, std::size_t{270}, std::size_t{400}}) {
      SCOPED_TRACE(std::to_string(cycle) + " kinds, fault at " + std::to_string(fault));
      std::string text = "[";
      for (std::size_t i = 0; i < 300; ++i) {
        text += i > 0 ? "," : "";
        // The leading zero in 01 makes this word invalid.
        text += i == fault ? R"({"text":"a","start_ms":01})" : kinds[i % cycle];
      }
      text += "]";
      expect_agrees(text);
    }
  }
}

// ok nests 126 objects inside the outer array, 127 levels in all, and bad wraps it in one more
// array for 128. The scanner must match the parser's split verdict even with count 0, when no
// element text is asked for.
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
  // Start 1 with count 3 returns the second to fourth elements as exact slices: inner spaces stay,
  // surrounding white space and commas do not, and size still counts all five.
  const auto scan = scan_json_array(R"([ 0 , {"a" : 1} ,"two",[3] ,4])", 1, 3);
  ASSERT_TRUE(scan.has_value());
  EXPECT_EQ(scan->size, 5U);
  EXPECT_EQ(scan->elements, (std::vector<std::string_view>{R"({"a" : 1})", "\"two\"", "[3]"}));
  // A start past the end is not an error: the array is still checked and counted, and the window
  // is empty.
  const auto past = scan_json_array("[1,2]", 7, 500);
  ASSERT_TRUE(past.has_value());
  EXPECT_EQ(past->size, 2U);
  EXPECT_TRUE(past->elements.empty());
}

// The word at index bad gets a leading-zero number, and a bad index of at least n gives a valid
// list. Nested words hold arrays of objects, so "},{" also occurs inside values.
std::string words(std::size_t n, std::size_t bad, bool nested) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) {
    out += i > 0 ? "," : "";
    if (i == bad) {
      out += R"({"text":"bad","n":01})";
    } else if (nested) {
      out += fmt::format(R"({{"text":"w{}","alts":[{{"text":"x"}},{{"text":"y"}}]}})", i);
    } else {
      out += fmt::format(R"({{"text":"w{}","speaker":"S","start_ms":{}}})", i, i * 300);
    }
  }
  return out + "]";
}

// A list whose first element is "{}", with "},{}" inside its strings.
std::string guesses_in_strings() {
  std::string out = "[{}";
  for (int i = 0; i < 200; ++i) {
    // Every third element is a string holding },{} and an escaped quote, so the separator pattern
    // between objects also appears inside strings.
    out += i % 3 == 0 ? R"(,"a},{}b\"},{}")" : ",{}";
  }
  return out + "]";
}

// Checked in two parts, a list gives what one part gives, wherever the second
// part is guessed to start (inside a string or a nested value too) and
// however the helper runs it: at once, late, or on another thread.
TEST(ScanJsonArray, TwoPartsAgreeWithOne) {
  // The largest size_t, which words never reaches, so lists built with it have no fault.
  constexpr std::size_t k_none = static_cast<std::size_t>(-1);
  struct Case {
    std::string name;
    std::string text;
  };
  const Case cases[] = {
      {"flat words", words(300, k_none, false)},
      {"nested words", words(300, k_none, true)},
      {"fault in the first half", words(300, 40, false)},
      {"fault in the second half", words(300, 250, false)},
      {"fault in the last word", words(300, 299, true)},
      {"bytes after the array", words(300, k_none, false) + " x"},
      {"unclosed", words(300, k_none, false).substr(0, 5000)},
      {"guesses inside strings", guesses_in_strings()},
      {"one element", R"([{"text":"only","a":1}])"},
      {"no object first", R"([1,{"text":"a"},{"text":"b"}])"},
      {"empty", "[ ]"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The one-part scan with start 140 and count 30 is the reference every split must match,
    // rejection included.
    const auto expected = scan_json_array(c.text, 140, 30);
    // Gives about 97 split starts: a 9,700-byte text steps by 100, and texts under 97 bytes try
    // every offset.
    const auto step = std::max<std::size_t>(1, c.text.size() / 97);
    for (std::size_t from = 0; from < c.text.size(); from += step) {
      for (const bool at_post : {true, false}) {
        // With at_post true the second part runs as soon as it is posted; with false it waits
        // until join.
        detail::InlineHelper helper(at_post);
        const auto split = detail::scan_json_array_split(c.text, 140, 30, helper, from, 0);
        ASSERT_EQ(split.has_value(), expected.has_value()) << from;
        if (expected) {
          EXPECT_EQ(split->size, expected->size) << from;
          EXPECT_EQ(split->elements, expected->elements) << from;
        }
      }
    }
    detail::WaitingHelper waiting;
    std::optional<JsonArrayScan> threaded;
    // The worker splits at the middle and calls finish once its scan returns. It is joined before
    // threaded is read.
    std::thread worker([&] {
      threaded = detail::scan_json_array_split(c.text, 140, 30, waiting, c.text.size() / 2, 0);
      waiting.finish();
    });
    waiting.serve();
    worker.join();
    // For the threaded run, acceptance and the element window are compared, but not size.
    ASSERT_EQ(threaded.has_value(), expected.has_value());
    if (expected) {
      EXPECT_EQ(threaded->elements, expected->elements);
    }
  }
}

} // namespace
} // namespace ovrin::agent_access
