#include "words.hpp"

#include "ovrin/agent_access/json_text.hpp"
#include "ovrin/text/whitespace.hpp"

#include <string>

namespace ovrin::agent_access::detail {

// The returned view points into the word, so it lives only as long as the word does.
std::string_view word_text(const nlohmann::json &word) {
  if (!word.is_object()) {
    return {};
  }
  const auto found = word.find("text");
  if (found == word.end() || !found->is_string()) {
    return {};
  }
  return text::trim(found->get_ref<const std::string &>());
}

std::string words_text(const std::vector<nlohmann::json> &words) {
  std::string out;
  for (const auto &word : words) {
    const auto piece = word_text(word);
    if (piece.empty()) {
      continue;
    }
    if (!out.empty()) {
      out.push_back(' ');
    }
    out += piece;
  }
  return out;
}

std::vector<nlohmann::json> json_array_elements(std::string_view text) {
  auto parsed = parse_json_text(text);
  // Text that does not parse, and any value other than an array, give the same empty list as an
  // empty array.
  if (!parsed || !parsed->is_array()) {
    return {};
  }
  auto &array = parsed->get_ref<nlohmann::json::array_t &>();
  return std::vector<nlohmann::json>(std::make_move_iterator(array.begin()),
                                     std::make_move_iterator(array.end()));
}

} // namespace ovrin::agent_access::detail
