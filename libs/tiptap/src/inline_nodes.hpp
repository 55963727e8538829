#pragma once

#include "ovrin/tiptap/mdast.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

// Converters shared by the block and the inline level.
namespace ovrin::tiptap::detail {

// An image: url from "attrs"."src", alt from "attrs"."alt" (both empty when
// missing), title from "attrs"."title" when it is a string.
[[nodiscard]] mdast::Image convert_image(const nlohmann::json &node);

// A node type naming a mention: "mention-" and whatever follows it.
[[nodiscard]] bool is_mention_type(std::string_view type);

// A mention as raw markup carrying its id, type and label unescaped.
[[nodiscard]] mdast::Html convert_mention(const nlohmann::json &node);

// A text node with its marks applied from the last to the first, so that the
// first mark ends up outermost; "code" only applies to the bare text.
[[nodiscard]] mdast::Node convert_text_with_marks(const nlohmann::json &node,
                                                  const std::string &text);

} // namespace ovrin::tiptap::detail
