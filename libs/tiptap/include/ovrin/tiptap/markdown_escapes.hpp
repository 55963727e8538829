#pragma once

#include "ovrin/tiptap/serializer.hpp"

#include <span>
#include <string>
#include <string_view>

namespace ovrin::tiptap {

// The text with the backslash escapes before Markdown punctuation removed,
// so that it reads naturally: a backslash followed by one of
// ! # ( ) * + - . < > [ \ ] _ { | } or the grave accent is dropped and the
// character after it written as it is; any other backslash stays. The
// `verbatim` ranges (code blocks and code spans, sorted, not overlapping)
// are copied unchanged, since backslashes there are the code's own.
[[nodiscard]] std::string strip_markdown_escapes(std::string_view text,
                                                 std::span<const TextRange> verbatim = {});

} // namespace ovrin::tiptap
