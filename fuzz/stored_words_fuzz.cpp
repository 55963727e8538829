// Differential check: every element of a stored word list, written from its
// text in place, must give the bytes the JSON writer gives for its parsed
// value (pretty at two depths, and compact), and the same word text; written
// as a page word (an object tagged with its transcript's id), the bytes of
// the parsed value so tagged.
#include "stored_words.hpp"
#include "words.hpp"

#include "ovrin/agent_access/json_array_scan.hpp"
#include "ovrin/agent_access/json_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace ovrin::agent_access;

std::string nested(const std::string &pretty, int depth) {
  std::string out;
  for (const char c : pretty) {
    out.push_back(c);
    if (c == '\n') {
      out.append(static_cast<std::size_t>(2 * depth), ' ');
    }
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  const auto parsed = parse_json_text(text);
  if (!parsed || !parsed->is_array()) {
    return 0;
  }
  std::size_t index = 0;
  std::string scratch;
  static const std::string k_id = "tr\"\u00e9\n";
  static const detail::WordTag tag(k_id);
  (void)for_each_json_array_element(text, [&](std::size_t, std::string_view element) {
    const auto &value = (*parsed)[index++];
    if (detail::element_word_text(element, scratch) != detail::word_text(value)) {
      std::abort();
    }
    for (const int depth : {0, 3}) {
      std::string pretty;
      detail::append_element(pretty, element, detail::JsonForm::pretty, depth);
      if (pretty != nested(value.dump(2), depth)) {
        std::abort();
      }
    }
    std::string compact;
    detail::append_element(compact, element, detail::JsonForm::compact, 0);
    if (compact != value.dump()) {
      std::abort();
    }
    auto tagged = value;
    if (tagged.is_object()) {
      tagged["transcript_id"] = tag.id;
    }
    for (const auto form : {detail::JsonForm::compact, detail::JsonForm::pretty}) {
      std::string page_word;
      detail::append_tagged_element(page_word, element, tag, form, 1);
      if (page_word !=
          (form == detail::JsonForm::compact ? tagged.dump() : nested(tagged.dump(2), 1))) {
        std::abort();
      }
    }
  });
  return 0;
}
