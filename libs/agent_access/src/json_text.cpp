/*
 * Parses JSON text into an nlohmann::json value with a limit on nesting, and writes text as an
 * escaped JSON string literal. parse_json_text first rejects a leading UTF-8 byte order mark and
 * any NUL byte. It then drives the library's SAX parse through DepthLimitedSax, which forwards
 * each event to the library's own DOM builder but refuses to open a container past
 * k_max_json_depth. Every failure, including exceptions thrown during the parse, comes back as a
 * message in std::unexpected. append_json_string copies runs of plain bytes whole and escapes
 * quotes, backslashes and control bytes.
 */
#include "ovrin/agent_access/json_text.hpp"

#include <array>
#include <exception>
#include <optional>

namespace ovrin::agent_access {

namespace {

using Json = nlohmann::json;
using DomParser = nlohmann::detail::json_sax_dom_parser<Json>;

// Builds the value through the reader's own DOM builder while counting the
// nesting depth, and stops the parse as soon as it passes the limit. The
// reader has no depth limit of its own and its parser callback cannot abort.
class DepthLimitedSax {
public:
  // The false turns off the DOM builder's exceptions, so a bad document is reported through
  // parse_error and a false return instead of a throw.
  explicit DepthLimitedSax(Json &result) : m_dom(result, false) {}

  bool null() { return m_dom.null(); }
  bool boolean(bool value) { return m_dom.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return m_dom.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return m_dom.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t &text) {
    return m_dom.number_float(value, text);
  }
  bool string(Json::string_t &value) { return m_dom.string(value); }
  bool binary(Json::binary_t &value) { return m_dom.binary(value); }

  // enter runs before the DOM builder sees the container, so a container one level too deep is
  // never opened, and the false return stops sax_parse at once.
  bool start_object(std::size_t size) { return enter() && m_dom.start_object(size); }
  bool key(Json::string_t &value) { return m_dom.key(value); }
  bool end_object() {
    // A refused start ends the parse, so each close here matches an accepted start and the count
    // stays balanced.
    --m_depth;
    return m_dom.end_object();
  }
  bool start_array(std::size_t size) { return enter() && m_dom.start_array(size); }
  bool end_array() {
    --m_depth;
    return m_dom.end_array();
  }

  bool parse_error(std::size_t /*position*/, const std::string & /*last_token*/,
                   const nlohmann::detail::exception &error) {
    // Only the library's message text is kept; the position and token arguments are ignored.
    m_error = error.what();
    return false;
  }

  [[nodiscard]] const std::optional<std::string> &error() const noexcept { return m_error; }

private:
  bool enter() {
    // The pre-increment counts the container being opened, so the top-level container is depth 1.
    // A limit of N admits exactly N nested levels, and the start of level N+1 fails.
    if (++m_depth > k_max_json_depth) {
      m_error = "JSON nesting exceeds 127 levels";
      return false;
    }
    return true;
  }

  DomParser m_dom;
  std::size_t m_depth = 0;
  std::optional<std::string> m_error;
};

// Bytes written as they stand inside a JSON string.
constexpr std::array<bool, 256> k_verbatim_string_byte = [] {
  // Every byte from 0x20 up except quote and backslash is true, including 0x7F and all bytes at
  // 0x80 and above, so UTF-8 passes through unchanged. Bytes 0x00 to 0x1F stay false.
  std::array<bool, 256> verbatim{};
  for (std::size_t c = 0x20; c < 256; ++c) {
    verbatim[c] = c != '"' && c != '\\';
  }
  return verbatim;
}();

} // namespace

void append_json_string(std::string &out, std::string_view text) {
  static constexpr char k_hex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t p = 0;
  while (p < text.size()) {
    // Runs of bytes that need no escape are appended whole.
    std::size_t run = p;
    // The cast matters because char may be signed, and a byte above 0x7F would otherwise index the
    // table with a negative value.
    while (run < text.size() && k_verbatim_string_byte[static_cast<unsigned char>(text[run])]) {
      ++run;
    }
    out.append(text, p, run - p);
    // The scan reached the end with no byte left to escape, so the closing quote is all that
    // remains.
    if (run == text.size()) {
      break;
    }
    const char c = text[run];
    // p moves past the escaped byte before its escape is written, so the next run starts right
    // after it.
    p = run + 1;
    switch (c) {
    case '"':
      out.append("\\\"");
      break;
    case '\\':
      out.append("\\\\");
      break;
    case '\b':
      out.append("\\b");
      break;
    case '\f':
      out.append("\\f");
      break;
    case '\n':
      out.append("\\n");
      break;
    case '\r':
      out.append("\\r");
      break;
    case '\t':
      out.append("\\t");
      break;
    default: {
      const auto byte = static_cast<unsigned char>(c);
      out.append("\\u00");
      out.push_back(k_hex[byte >> 4]);
      out.push_back(k_hex[byte & 0xF]);
    }
    }
  }
  out.push_back('"');
}

std::expected<nlohmann::json, std::string> parse_json_text(std::string_view text) {
  // A leading byte order mark fails the parse; it is not skipped.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(std::string("JSON text begins with a byte order mark"));
  }
  // A NUL anywhere, even inside a string value, fails the whole text.
  if (text.find('\0') != std::string_view::npos) {
    return std::unexpected(std::string("JSON text contains a NUL byte"));
  }
  try {
    Json result;
    DepthLimitedSax sax(result);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &sax);
    // Either signal means failure. When the parse stopped without a message from parse_error or
    // enter, the generic text is used instead.
    if (!ok || sax.error()) {
      return std::unexpected(sax.error().value_or(std::string("JSON parse failed")));
    }
    return result;
  } catch (const std::exception &error) {
    return std::unexpected(std::string(error.what()));
  }
}

} // namespace ovrin::agent_access
