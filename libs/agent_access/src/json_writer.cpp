/*
 * Writes a JSON string literal from text that must be well-formed UTF-8, and refuses the whole
 * string otherwise. append_json_string walks the bytes. Printable ASCII bytes are left to be
 * copied in bulk. Quote, backslash and control bytes flush the pending run and are escaped by
 * append_escape. Each byte at 0x80 or above must begin a complete sequence accepted by
 * utf8_sequence, and the walk jumps over that sequence.
 */
#include "ovrin/agent_access/json_writer.hpp"

#include <cstdint>

namespace ovrin::agent_access {

namespace {

// The length of the UTF-8 sequence starting at `i`, or 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF included), by the
// same rules as the JSON writer's own check.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  std::size_t need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  // C0 and C1 could only start overlong two-byte forms, so two-byte lead bytes begin at C2.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // The narrowed second-byte range rejects overlong forms after E0 and UTF-16 surrogates after
    // ED; for example, ED A0 80 fails because A0 is above 9F.
    lo = b0 == 0xE0 ? 0xA0 : 0x80;
    hi = b0 == 0xED ? 0x9F : 0xBF;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    // After F0 the second byte must be at least 90 to rule out overlong forms, and after F4 at
    // most 8F to stay within U+10FFFF.
    lo = b0 == 0xF0 ? 0x90 : 0x80;
    hi = b0 == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  // This catches a sequence cut off at the end of the text, where fewer than `need` bytes follow
  // the lead byte.
  if (s.size() - i <= need) {
    return 0;
  }
  const unsigned char b1 = byte(i + 1);
  if (b1 < lo || b1 > hi) {
    return 0;
  }
  for (std::size_t k = 2; k <= need; ++k) {
    const unsigned char b = byte(i + k);
    if (b < 0x80 || b > 0xBF) {
      return 0;
    }
  }
  return need + 1;
}

void append_escape(std::string &out, unsigned char c) {
  switch (c) {
  case '"':
    out.append("\\\"");
    return;
  case '\\':
    out.append("\\\\");
    return;
  case '\b':
    out.append("\\b");
    return;
  case '\t':
    out.append("\\t");
    return;
  case '\n':
    out.append("\\n");
    return;
  case '\f':
    out.append("\\f");
    return;
  case '\r':
    out.append("\\r");
    return;
  default: {
    constexpr const char *k_hex = "0123456789abcdef";
    const char escaped[] = {'\\', 'u', '0', '0', k_hex[c >> 4], k_hex[c & 0xF]};
    out.append(escaped, sizeof escaped);
  }
  }
}

} // namespace

bool append_json_string(std::string &out, std::string_view text) {
  out.push_back('"');
  std::size_t copied = 0; // bytes of `text` already in `out`
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = utf8_sequence(text, i);
      if (length == 0) {
        // On failure, out is left holding the opening quote and everything written so far.
        return false;
      }
      i += length;
    } else if (c < 0x20 || c == '"' || c == '\\') {
      out.append(text.data() + copied, i - copied);
      append_escape(out, c);
      copied = ++i;
    } else {
      ++i;
    }
  }
  // Copies the tail after the last escape; when there was no escape at all, this is the whole
  // text.
  out.append(text.data() + copied, text.size() - copied);
  out.push_back('"');
  return true;
}

} // namespace ovrin::agent_access
