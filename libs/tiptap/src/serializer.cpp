/*
 * Runs the writer over the tree and turns its position marks into the public result: item starts
 * keep their list kind and marker form, and each verbatim begin opens a range that the next end
 * closes.
 */
#include "ovrin/tiptap/serializer.hpp"

#include "writer.hpp"

namespace ovrin::tiptap {

std::expected<SerializedMarkdown, std::string> serialize_markdown(const mdast::Root &root) {
  detail::Writer writer;
  detail::Fragment written = writer.write(root);
  SerializedMarkdown result;
  result.text = std::move(written.text);
  for (const detail::Mark &mark : written.marks) {
    switch (mark.kind) {
    case detail::MarkKind::item_start:
      result.item_starts.push_back(ListItemStart{mark.offset, ItemMarker::with_content, mark.list});
      break;
    case detail::MarkKind::bare_item_start:
      result.item_starts.push_back(ListItemStart{mark.offset, ItemMarker::bare, mark.list});
      break;
    case detail::MarkKind::verbatim_begin:
      result.verbatim.push_back(TextRange{mark.offset, mark.offset});
      break;
    case detail::MarkKind::verbatim_end:
      // Closes the range opened last, so every end mark must come after its begin mark.
      result.verbatim.back().end = mark.offset;
      break;
    }
  }
  return result;
}

} // namespace ovrin::tiptap
