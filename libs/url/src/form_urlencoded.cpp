/*
 * Splits the text at each "&" and each non-empty piece at its first "=", so "a=b=c" gives ("a",
 * "b=c") and a piece "b" gives ("b", "").
 */
#include "ovrin/url/form_urlencoded.hpp"

#include "ovrin/text/utf8.hpp"
#include "percent_encoding.hpp"

namespace ovrin::url {

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // "+" becomes a space before percent-decoding, so "%2B" still yields a literal "+".
  const auto decode = [](std::string_view s) {
    std::string plus_as_space(s);
    for (char &ch : plus_as_space) {
      if (ch == '+') {
        ch = ' ';
      }
    }
    return text::to_utf8_lossy(detail::percent_decode(plus_as_space));
  };
  std::size_t start = 0;
  // Looping up to size() inclusive reads the piece after the last "&"; on "a&&" the two empty
  // pieces are skipped.
  while (start <= input.size()) {
    auto end = input.find('&', start);
    if (end == std::string_view::npos) {
      end = input.size();
    }
    const auto piece = input.substr(start, end - start);
    if (!piece.empty()) {
      const auto eq = piece.find('=');
      if (eq == std::string_view::npos) {
        pairs.emplace_back(decode(piece), std::string());
      } else {
        pairs.emplace_back(decode(piece.substr(0, eq)), decode(piece.substr(eq + 1)));
      }
    }
    start = end + 1;
  }
  return pairs;
}

} // namespace ovrin::url
