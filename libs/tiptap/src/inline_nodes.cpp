/*
 * Converts tiptap JSON inline nodes into mdast nodes: text wrapped by its marks, images, hard
 * breaks, and mentions as raw markup. Member lookups use typed helpers, so a member of the wrong
 * JSON type reads as absent and no converter fails; convert_inline_node picks the converter by
 * "type".
 */
#include "inline_nodes.hpp"

#include "ovrin/tiptap/to_ast.hpp"

#include "json_member.hpp"

#include <fmt/format.h>

#include <utility>

namespace ovrin::tiptap {
namespace detail {
namespace {

using nlohmann::json;

// A missing or non-string member gives an empty view; a found one points into the JSON's own
// string, so the JSON must outlive the view.
std::string_view string_or_empty(const json &value, const char *key) {
  const std::string *found = string_member(value, key);
  return found != nullptr ? std::string_view(*found) : std::string_view();
}

std::optional<std::string> optional_string(const json &value, const char *key) {
  if (const std::string *found = string_member(value, key)) {
    return *found;
  }
  return std::nullopt;
}

// A list holding just `node`, moved in (a braced list would copy it).
mdast::Children only_child(mdast::Node &&node) {
  mdast::Children children;
  children.push_back(std::move(node));
  return children;
}

} // namespace

mdast::Image convert_image(const json &node) {
  const json &attrs = attrs_of(node);
  return mdast::Image{.url = std::string(string_or_empty(attrs, "src")),
                      .alt = std::string(string_or_empty(attrs, "alt")),
                      .title = optional_string(attrs, "title")};
}

// A bare "mention" does not match; the dash is required.
bool is_mention_type(std::string_view type) { return type.starts_with("mention-"); }

mdast::Html convert_mention(const json &node) {
  const json &attrs = attrs_of(node);
  // A missing id, type or label gives an empty attribute, e.g. data-id="".
  return mdast::Html{
      fmt::format(R"(<mention data-id="{}" data-type="{}" data-label="{}"></mention>)",
                  string_or_empty(attrs, "id"), string_or_empty(attrs, "type"),
                  string_or_empty(attrs, "label"))};
}

mdast::Node convert_text_with_marks(const json &node, const std::string &text) {
  mdast::Node current = mdast::Text{text};
  const json *marks = array_member(node, "marks");
  if (marks == nullptr) {
    return current;
  }
  // Set by the first mark that wraps, so a "code" mark reached later is ignored. Marks [code,
  // bold]: bold is visited first and gives Strong(Text), then code is skipped. Marks [bold, code]:
  // code gives InlineCode, then bold gives Strong(InlineCode).
  bool wrapped = false;
  // For example, marks [bold, italic] yield Strong(Emphasis(Text)).
  for (auto it = marks->rbegin(); it != marks->rend(); ++it) {
    const std::string *type_member = string_member(*it, "type");
    if (type_member == nullptr) {
      continue;
    }
    const std::string_view type = *type_member;
    if (type == "em" || type == "italic") {
      current = mdast::Emphasis{only_child(std::move(current))};
      wrapped = true;
    } else if (type == "bold" || type == "strong") {
      current = mdast::Strong{only_child(std::move(current))};
      wrapped = true;
    } else if (type == "strike") {
      current = mdast::Delete{only_child(std::move(current))};
      wrapped = true;
    } else if (type == "link") {
      const json &attrs = attrs_of(*it);
      current = mdast::Link{.url = std::string(string_or_empty(attrs, "href")),
                            .title = optional_string(attrs, "title"),
                            .children = only_child(std::move(current))};
      wrapped = true;
    } else if (type == "code" && !wrapped) {
      // With `wrapped` still false, current is still the Text built above, so std::get finds it.
      current = mdast::InlineCode{std::move(std::get<mdast::Text>(current).value)};
      wrapped = true;
    }
  }
  return current;
}

} // namespace detail

std::optional<mdast::Node> convert_inline_node(const nlohmann::json &node) {
  const std::string *type_member = detail::string_member(node, "type");
  if (type_member == nullptr) {
    return std::nullopt;
  }
  const std::string_view type = *type_member;
  if (type == "text") {
    if (const std::string *text = detail::string_member(node, "text")) {
      return detail::convert_text_with_marks(node, *text);
    }
    return std::nullopt;
  }
  if (type == "image") {
    return detail::convert_image(node);
  }
  if (type == "hardBreak") {
    return mdast::Break{};
  }
  if (detail::is_mention_type(type)) {
    return detail::convert_mention(node);
  }
  return std::nullopt;
}

} // namespace ovrin::tiptap
