#include "mcp/json_line.hpp"

#include <string>
#include <utility>
#include <vector>

namespace ovrin::mcp {

namespace {

using Json = nlohmann::json;

// Builds the value as the reader's own DOM builder does (the last of
// duplicate keys wins), but moves every string and key out of the reader's
// token buffer instead of copying it, so a large string in a line costs its
// size once in the value; and gives up as soon as the nesting passes the
// limit, so that deep input never reaches the recursive writer or our
// handlers.
class DepthLimitedSax {
public:
  explicit DepthLimitedSax(Json &root) : m_root(root) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string & /*text*/) { return put(Json(v)); }
  // The reader clears its buffer before the next token, so its text may be
  // taken.
  bool string(std::string &v) { return put(Json(std::move(v))); }
  bool binary(Json::binary_t &v) { return put(Json::binary(std::move(v))); }
  bool start_object(std::size_t /*n*/) { return enter() && open(Json::object()); }
  bool key(std::string &k) {
    m_member = &(*m_stack.back())[std::move(k)];
    return true;
  }
  bool end_object() {
    --m_depth;
    m_stack.pop_back();
    return true;
  }
  bool start_array(std::size_t /*n*/) { return enter() && open(Json::array()); }
  bool end_array() {
    --m_depth;
    m_stack.pop_back();
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string & /*token*/,
                   const nlohmann::detail::exception & /*ex*/) {
    return false;
  }

private:
  bool enter() { return ++m_depth <= k_max_json_depth; }

  // Places a value where the document stands: the root, the next array
  // element, or the value of the key just read. The containers on the stack
  // stay put: an array only grows after its open child has been closed.
  Json *place(Json value) {
    if (m_stack.empty()) {
      m_root = std::move(value);
      return &m_root;
    }
    Json *parent = m_stack.back();
    if (parent->is_array()) {
      parent->push_back(std::move(value));
      return &parent->back();
    }
    *m_member = std::move(value);
    return m_member;
  }
  bool put(Json value) {
    (void)place(std::move(value));
    return true;
  }
  bool open(Json container) {
    m_stack.push_back(place(std::move(container)));
    return true;
  }

  Json &m_root;
  std::vector<Json *> m_stack;
  Json *m_member = nullptr;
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
    if (!Json::sax_parse(text, &sax)) {
      return std::nullopt;
    }
    return root;
  } catch (const nlohmann::json::exception &) {
    return std::nullopt;
  }
}

} // namespace ovrin::mcp
