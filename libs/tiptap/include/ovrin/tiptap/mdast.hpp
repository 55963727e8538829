#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The Markdown syntax tree that rich-text documents are converted into: the
// mdast node kinds this component produces and writes, nothing more. Nodes
// carry no source positions. Plain values; safe to share read-only between
// threads.
namespace ovrin::tiptap::mdast {

struct Node;
using Children = std::vector<Node>;

struct Paragraph {
  Children children;
};

// `depth` is kept as given (0 to 255); the serializer writes 0 as 1 and
// anything above 6 as 6.
struct Heading {
  std::uint8_t depth = 1;
  Children children;
};

struct Text {
  std::string value;
};

struct Emphasis {
  Children children;
};

struct Strong {
  Children children;
};

// Struck-through text, written between "~~" marks.
struct Delete {
  Children children;
};

struct InlineCode {
  std::string value;
};

struct Link {
  std::string url;
  std::optional<std::string> title;
  Children children;
};

struct Image {
  std::string url;
  std::string alt;
  std::optional<std::string> title;
};

// Raw markup, written unchanged.
struct Html {
  std::string value;
};

struct Break {};

struct ThematicBreak {};

struct List {
  bool ordered = false;
  std::optional<std::uint32_t> start;
  bool spread = false;
  Children children;
};

// `checked` is absent for a plain item and true or false for a task item.
struct ListItem {
  bool spread = false;
  std::optional<bool> checked;
  Children children;
};

struct Blockquote {
  Children children;
};

struct Code {
  std::string value;
  std::optional<std::string> lang;
  std::optional<std::string> meta;
};

using NodeVariant =
    std::variant<Paragraph, Heading, Text, Emphasis, Strong, Delete, InlineCode, Link, Image, Html,
                 Break, ThematicBreak, List, ListItem, Blockquote, Code>;

// One node of the tree below the root: exactly one of the kinds above.
struct Node : NodeVariant {
  using NodeVariant::NodeVariant;
};

// The top of a tree; never a child of another node.
struct Root {
  Children children;
};

} // namespace ovrin::tiptap::mdast
