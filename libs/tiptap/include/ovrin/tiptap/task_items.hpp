#pragma once

#include "ovrin/tiptap/mdast.hpp"
#include "ovrin/tiptap/serializer.hpp"

#include <optional>
#include <span>
#include <vector>

// Task-list checkboxes: the serializer writes plain list items, and this pass
// puts "[x] " or "[ ] " in front of the content of those with a checked state.
namespace ovrin::tiptap {

// One entry per list item that stands directly in a list, in document
// order (an item before the lists nested in it): the item's checked state.
using TaskEntries = std::vector<std::optional<bool>>;

// Appends the entries found under `node`: roots, block quotes and list items
// are searched through, lists give one entry per item child before that
// item is searched; other nodes hold none.
void collect_task_items_recursive(const mdast::Root &root, TaskEntries &entries);
void collect_task_items_recursive(const mdast::Node &node, TaskEntries &entries);

// The serialized text with each entry's checkbox at the start of the item it
// belongs to: entries and `serialized.item_starts` are paired in order. A
// checked item gets "[x] " after its marker's space, an unchecked one
// "[ ] ", an item written as its bare marker " [x]" or " [ ]" after it;
// items without a state and items of ordered lists get nothing. A carriage
// return right before a line feed is dropped, so lines end in line feeds
// alone. The code
// ranges and item starts move along with the text (an item's content now
// begins after its checkbox).
[[nodiscard]] SerializedMarkdown
insert_task_checkboxes(const SerializedMarkdown &serialized,
                       std::span<const std::optional<bool>> entries);

} // namespace ovrin::tiptap
