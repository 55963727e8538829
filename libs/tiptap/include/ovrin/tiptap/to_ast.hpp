#pragma once

#include "ovrin/tiptap/mdast.hpp"

#include <nlohmann/json.hpp>

#include <optional>

// Conversion of a tiptap/ProseMirror JSON document into the Markdown syntax
// tree. Lenient by construction: a node, attribute or mark without the
// expected JSON type or name is left out or takes its default, so nothing
// here fails. Pure functions of their input.
namespace ovrin::tiptap {

// The tree of a whole document: its "content" entries converted as blocks.
// A value that is not an object, or has no "content" array, gives an empty
// root; the document's own "type" and "attrs" are not looked at.
[[nodiscard]] mdast::Root to_ast(const nlohmann::json &document);

// One block-level node, or nothing when the node is left out (an unknown or
// missing "type", "doc", "mention", a "text" without a string, ...).
[[nodiscard]] std::optional<mdast::Node> convert_node(const nlohmann::json &node);

// One node inside a paragraph or heading: text with its marks, an image, a
// hard break or a mention; anything else is left out with its content.
[[nodiscard]] std::optional<mdast::Node> convert_inline_node(const nlohmann::json &node);

} // namespace ovrin::tiptap
