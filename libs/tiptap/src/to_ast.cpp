/*
 * Builds an mdast tree from a Tiptap JSON document. convert_node dispatches on each node's "type"
 * string and returns nothing for a missing or unhandled type. block_children and inline_children
 * then drop those entries, so unsupported content disappears instead of causing a failure. Lists
 * keep only items of their own item type, and task items carry their "checked" attribute. Integers
 * read from "attrs" are cut to the width of their mdast field.
 */
#include "ovrin/tiptap/to_ast.hpp"

#include "inline_nodes.hpp"
#include "json_member.hpp"

#include <string_view>
#include <utility>

namespace ovrin::tiptap {
namespace {

using detail::array_member;
using detail::attrs_of;
using detail::string_member;
using nlohmann::json;

// The "content" entries converted as blocks, keeping those that come back.
mdast::Children block_children(const json &node) {
  mdast::Children children;
  if (const json *content = array_member(node, "content")) {
    children.reserve(content->size());
    for (const json &entry : *content) {
      if (auto converted = convert_node(entry)) {
        children.push_back(std::move(*converted));
      }
    }
  }
  return children;
}

// Like block_children, but each entry goes through convert_inline_node and entries that yield
// nothing are dropped.
mdast::Children inline_children(const json &node) {
  mdast::Children children;
  if (const json *content = array_member(node, "content")) {
    children.reserve(content->size());
    for (const json &entry : *content) {
      if (auto converted = convert_inline_node(entry)) {
        children.push_back(std::move(*converted));
      }
    }
  }
  return children;
}

// False when the node has no "type" string.
bool has_type(const json &node, std::string_view type) {
  const std::string *found = string_member(node, "type");
  return found != nullptr && *found == type;
}

// Plain list items never carry a checked state, so no checkbox is written for them.
mdast::ListItem convert_list_item(const json &node) {
  return mdast::ListItem{
      .spread = false, .checked = std::nullopt, .children = block_children(node)};
}

// The "checked" attribute becomes the item's checked state, which later decides whether and which
// checkbox is inserted.
mdast::ListItem convert_task_item(const json &node) {
  return mdast::ListItem{.spread = false,
                         .checked = detail::bool_member(attrs_of(node), "checked"),
                         .children = block_children(node)};
}

// The entries of "content" whose "type" is exactly `item_type`, each made a
// list item; entries of any other type are left out.
template <typename ConvertItem>
mdast::Children list_items(const json &node, std::string_view item_type, ConvertItem convert) {
  mdast::Children items;
  if (const json *content = array_member(node, "content")) {
    for (const json &entry : *content) {
      // For example, a "taskItem" inside a "bulletList" is dropped along with all its content.
      if (has_type(entry, item_type)) {
        items.emplace_back(convert(entry));
      }
    }
  }
  return items;
}

mdast::List convert_bullet_list(const json &node) {
  return mdast::List{.ordered = false,
                     .start = std::nullopt,
                     .spread = false,
                     .children = list_items(node, "listItem", convert_list_item)};
}

mdast::List convert_ordered_list(const json &node) {
  std::optional<std::uint32_t> start;
  // Only the low 32 bits of "start" are kept, so 4294967298 becomes 2. When no value comes back,
  // start stays empty and the writer numbers from 1.
  if (auto value = detail::non_negative_integer_member(attrs_of(node), "start")) {
    start = static_cast<std::uint32_t>(*value & 0xFFFF'FFFFU);
  }
  return mdast::List{.ordered = true,
                     .start = start,
                     .spread = false,
                     .children = list_items(node, "listItem", convert_list_item)};
}

// Task lists become ordinary unordered lists; their checkboxes come only from the items' checked
// states.
mdast::List convert_task_list(const json &node) {
  return mdast::List{.ordered = false,
                     .start = std::nullopt,
                     .spread = false,
                     .children = list_items(node, "taskItem", convert_task_item)};
}

mdast::Heading convert_heading(const json &node) {
  // Depth defaults to 1, and only the low 8 bits of "level" are kept: 258 becomes 2, and 0 stays
  // 0.
  std::uint8_t depth = 1;
  if (auto level = detail::non_negative_integer_member(attrs_of(node), "level")) {
    depth = static_cast<std::uint8_t>(*level & 0xFFU);
  }
  return mdast::Heading{.depth = depth, .children = inline_children(node)};
}

// Every entry with a "text" string contributes it, whatever its "type".
mdast::Code convert_code_block(const json &node) {
  mdast::Code code;
  // Only "language" is read from the attributes; the meta field is left as constructed.
  if (const std::string *language = string_member(attrs_of(node), "language")) {
    code.lang = *language;
  }
  if (const json *content = array_member(node, "content")) {
    for (const json &entry : *content) {
      if (const std::string *text = string_member(entry, "text")) {
        code.value += *text;
      }
    }
  }
  return code;
}

} // namespace

// Returns nothing when the node has no "type" string or its type is not one handled below, and for
// "text" also when there is no "text" string.
std::optional<mdast::Node> convert_node(const json &node) {
  const std::string *type_member = string_member(node, "type");
  if (type_member == nullptr) {
    return std::nullopt;
  }
  const std::string_view type = *type_member;
  if (type == "paragraph") {
    return mdast::Paragraph{inline_children(node)};
  }
  if (type == "heading") {
    return convert_heading(node);
  }
  // Text, images, breaks and mentions are accepted here too, so they survive when they appear
  // directly among block content.
  if (type == "text") {
    if (const std::string *text = string_member(node, "text")) {
      return mdast::Text{*text};
    }
    return std::nullopt;
  }
  if (type == "image") {
    return detail::convert_image(node);
  }
  if (type == "bulletList") {
    return convert_bullet_list(node);
  }
  if (type == "orderedList") {
    return convert_ordered_list(node);
  }
  if (type == "taskList") {
    return convert_task_list(node);
  }
  // A bare "listItem" or "taskItem" found outside a list still converts, to an item with no parent
  // list.
  if (type == "listItem") {
    return convert_list_item(node);
  }
  if (type == "taskItem") {
    return convert_task_item(node);
  }
  if (type == "blockquote") {
    return mdast::Blockquote{block_children(node)};
  }
  if (type == "codeBlock") {
    return convert_code_block(node);
  }
  if (type == "hardBreak") {
    return mdast::Break{};
  }
  if (type == "horizontalRule") {
    return mdast::ThematicBreak{};
  }
  if (detail::is_mention_type(type)) {
    return detail::convert_mention(node);
  }
  return std::nullopt;
}

// The document's own "content" entries become the root's children; the document's "type" is not
// checked.
mdast::Root to_ast(const json &document) { return mdast::Root{block_children(document)}; }

} // namespace ovrin::tiptap
