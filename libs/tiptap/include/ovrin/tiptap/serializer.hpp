#pragma once

#include "ovrin/tiptap/mdast.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

// The Markdown serializer with its one fixed set of options: "-" bullets
// ("*" where two lists would merge), "." after numbers (")" likewise),
// "*" and "**" for emphasis and strong, "~~" for struck-through text,
// fenced code with backticks, ATX headings, "***" rules, one space after
// list markers, autolinks where a link's text is its url.
namespace ovrin::tiptap {

enum class ItemMarker : bool {
  // The marker and one space, then the item's first line.
  with_content,
  // The marker alone on its line (the item's content is empty or begins
  // with an empty line).
  bare,
};

enum class ListKind : bool { unordered, ordered };

// Where the serializer began the content of a list item that stands
// directly in a list: for `ItemMarker::with_content` the byte after the
// marker's space, for `ItemMarker::bare` the byte after the marker.
struct ListItemStart {
  std::size_t offset = 0;
  ItemMarker marker = ItemMarker::with_content;
  ListKind list = ListKind::unordered;
};

// A byte range [begin, end) of the text.
struct TextRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The serialized text, with the start of every list item directly in a list
// (in document order, which is the order of the task entries) and the
// ranges of code blocks and code spans, fences included, in text order.
struct SerializedMarkdown {
  std::string text;
  std::vector<ListItemStart> item_starts;
  std::vector<TextRange> verbatim;
};

// Writes the tree as Markdown text, ending with a line feed unless the text
// is empty. Fails with the serializer's message only on a node it has no
// written form for, which no tree of this model contains.
[[nodiscard]] std::expected<SerializedMarkdown, std::string>
serialize_markdown(const mdast::Root &root);

} // namespace ovrin::tiptap
