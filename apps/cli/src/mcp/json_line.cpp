#include "mcp/json_line.hpp"

#include <string>

namespace ovrin::mcp {

namespace {

using Json = nlohmann::json;

// Builds the value like nlohmann's own DOM parser, but gives up as soon as the
// nesting passes the limit, so that deep input never reaches the recursive
// writer or our handlers.
class DepthLimitedSax {
public:
  explicit DepthLimitedSax(Json &root) : m_dom(root, false) {}

  bool null() { return m_dom.null(); }
  bool boolean(bool v) { return m_dom.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return m_dom.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return m_dom.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const std::string &s) {
    return m_dom.number_float(v, s);
  }
  bool string(std::string &v) { return m_dom.string(v); }
  bool binary(Json::binary_t &v) { return m_dom.binary(v); }
  bool start_object(std::size_t n) { return enter() && m_dom.start_object(n); }
  bool key(std::string &k) { return m_dom.key(k); }
  bool end_object() {
    --m_depth;
    return m_dom.end_object();
  }
  bool start_array(std::size_t n) { return enter() && m_dom.start_array(n); }
  bool end_array() {
    --m_depth;
    return m_dom.end_array();
  }
  bool parse_error(std::size_t position, const std::string &token,
                   const nlohmann::detail::exception &ex) {
    return m_dom.parse_error(position, token, ex);
  }

private:
  bool enter() { return ++m_depth <= k_max_json_depth; }

  nlohmann::detail::json_sax_dom_parser<Json> m_dom;
  int m_depth = 0;
};

} // namespace

std::optional<nlohmann::json> parse_json_line(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  try {
    Json root;
    DepthLimitedSax sax(root);
    if (!Json::sax_parse(text, &sax) || root.is_discarded()) {
      return std::nullopt;
    }
    return root;
  } catch (const nlohmann::json::exception &) {
    return std::nullopt;
  }
}

} // namespace ovrin::mcp
