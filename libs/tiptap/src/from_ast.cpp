/*
 * Turns a syntax tree into final Markdown: task states are gathered in the document order the
 * serializer's item starts follow, checkboxes go in after serializing, then escapes outside code
 * are stripped.
 */
#include "ovrin/tiptap/from_ast.hpp"

#include "ovrin/tiptap/markdown_escapes.hpp"
#include "ovrin/tiptap/serializer.hpp"
#include "ovrin/tiptap/task_items.hpp"

namespace ovrin::tiptap {

std::expected<std::string, std::string> mdast_to_markdown(const mdast::Root &root) {
  TaskEntries entries;
  collect_task_items_recursive(root, entries);
  auto serialized = serialize_markdown(root);
  if (!serialized) {
    return std::unexpected(std::move(serialized.error()));
  }
  const SerializedMarkdown boxed = insert_task_checkboxes(*serialized, entries);
  return strip_markdown_escapes(boxed.text, boxed.verbatim);
}

} // namespace ovrin::tiptap
