#include "ovrin/agent_access/json_text.hpp"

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

  bool start_object(std::size_t size) { return enter() && m_dom.start_object(size); }
  bool key(Json::string_t &value) { return m_dom.key(value); }
  bool end_object() {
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
    m_error = error.what();
    return false;
  }

  [[nodiscard]] const std::optional<std::string> &error() const noexcept { return m_error; }

private:
  bool enter() {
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

} // namespace

std::expected<nlohmann::json, std::string> parse_json_text(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(std::string("JSON text begins with a byte order mark"));
  }
  if (text.find('\0') != std::string_view::npos) {
    return std::unexpected(std::string("JSON text contains a NUL byte"));
  }
  try {
    Json result;
    DepthLimitedSax sax(result);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &sax);
    if (!ok || sax.error()) {
      return std::unexpected(sax.error().value_or(std::string("JSON parse failed")));
    }
    return result;
  } catch (const std::exception &error) {
    return std::unexpected(std::string(error.what()));
  }
}

} // namespace ovrin::agent_access
