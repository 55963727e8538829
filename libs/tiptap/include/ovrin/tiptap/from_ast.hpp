#pragma once

#include "ovrin/tiptap/mdast.hpp"

#include <expected>
#include <string>

namespace ovrin::tiptap {

// The Markdown text of a tree: serialized with the fixed options, then given
// its task-list checkboxes, then stripped of the backslash escapes outside
// code. Empty for an empty tree, else ending with a line feed. The error is
// the serializer's message; the passes do not run then.
[[nodiscard]] std::expected<std::string, std::string> mdast_to_markdown(const mdast::Root &root);

} // namespace ovrin::tiptap
