/*
 * Gathers the checked state of list items from an mdast tree and writes matching task checkboxes
 * into already serialized Markdown. collect_task_items_recursive walks lists, items and
 * blockquotes in document order and pushes one entry per item of a list. insert_task_checkboxes
 * pairs those entries with the serialized item starts by index. It inserts each box at its start
 * and shifts the verbatim ranges and item offsets that follow. The result is then rewritten so
 * each "\r\n" becomes "\n", with every offset moved to match.
 */
#include "ovrin/tiptap/task_items.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

namespace ovrin::tiptap {
namespace {

void visit_children(const mdast::Children &children, TaskEntries &entries) {
  for (const mdast::Node &child : children) {
    collect_task_items_recursive(child, entries);
  }
}

// The checkbox written for one item, or nothing.
std::string_view checkbox(const ListItemStart &start, std::optional<bool> checked) {
  // Ordered items and items with no checked state get no box.
  if (!checked || start.list == ListKind::ordered) {
    return {};
  }
  // A bare item has nothing after its bullet on its first line, so the box goes right after the
  // bullet and carries its own leading space: "-" becomes "- [x]".
  if (start.marker == ItemMarker::bare) {
    return *checked ? " [x]" : " [ ]";
  }
  return *checked ? "[x] " : "[ ] ";
}

// Drops every carriage return that stands right before a line feed, moving
// the offsets of `serialized` along: the text's lines end in line feeds alone.
void end_lines_with_line_feeds(SerializedMarkdown &serialized) {
  // Positions of each '\r' to drop, in increasing order. The search resumes after the pair, so
  // "\r\r\n" drops only its second '\r'.
  std::vector<std::size_t> dropped;
  for (std::size_t p = serialized.text.find("\r\n"); p != std::string::npos;
       p = serialized.text.find("\r\n", p + 2)) {
    dropped.push_back(p);
  }
  if (dropped.empty()) {
    return;
  }
  std::string text;
  text.reserve(serialized.text.size() - dropped.size());
  std::size_t copied = 0;
  for (const std::size_t p : dropped) {
    text.append(serialized.text, copied, p - copied);
    copied = p + 1;
  }
  text.append(serialized.text, copied);
  serialized.text = std::move(text);
  // An offset loses one for each dropped '\r' before it: with drops at 3 and 10, offset 12 becomes
  // 10. lower_bound counts only drops strictly below, so an offset at a dropped '\r' keeps its
  // value and now points at the '\n'.
  const auto moved = [&](std::size_t offset) {
    const auto before = std::lower_bound(dropped.begin(), dropped.end(), offset) - dropped.begin();
    return offset - static_cast<std::size_t>(before);
  };
  for (TextRange &range : serialized.verbatim) {
    range = TextRange{moved(range.begin), moved(range.end)};
  }
  for (ListItemStart &start : serialized.item_starts) {
    start.offset = moved(start.offset);
  }
}

} // namespace

void collect_task_items_recursive(const mdast::Root &root, TaskEntries &entries) {
  visit_children(root.children, entries);
}

// Only items whose parent is a List add an entry. A ListItem met elsewhere, or a blockquote, is
// only searched for nested lists, and every other node kind is skipped together with its children.
void collect_task_items_recursive(const mdast::Node &node, TaskEntries &entries) {
  if (const auto *list = std::get_if<mdast::List>(&node)) {
    for (const mdast::Node &child : list->children) {
      if (const auto *item = std::get_if<mdast::ListItem>(&child)) {
        entries.push_back(item->checked);
        visit_children(item->children, entries);
      }
    }
  } else if (const auto *item = std::get_if<mdast::ListItem>(&node)) {
    visit_children(item->children, entries);
  } else if (const auto *quote = std::get_if<mdast::Blockquote>(&node)) {
    visit_children(quote->children, entries);
  }
}

SerializedMarkdown insert_task_checkboxes(const SerializedMarkdown &serialized,
                                          std::span<const std::optional<bool>> entries) {
  SerializedMarkdown result;
  const std::string_view text = serialized.text;
  result.text.reserve(text.size() + 6 * entries.size());
  result.verbatim = serialized.verbatim;
  result.item_starts.reserve(serialized.item_starts.size());
  // Item starts beyond the entries get no box, and entries beyond the item starts are ignored.
  const std::size_t pairs = std::min(entries.size(), serialized.item_starts.size());
  std::size_t copied = 0;
  std::size_t range = 0;
  for (std::size_t i = 0; i < serialized.item_starts.size(); ++i) {
    ListItemStart start = serialized.item_starts[i];
    const std::string_view box = i < pairs ? checkbox(start, entries[i]) : std::string_view();
    result.text.append(text.substr(copied, start.offset - copied));
    copied = start.offset;
    // Bytes inserted so far: the output is this much longer than the input copied up to this item.
    const std::size_t shift = result.text.size() - copied;
    // Code ranges before this point have moved by what was inserted so far.
    while (range < result.verbatim.size() && result.verbatim[range].begin < start.offset) {
      // Ranges are consumed in order, so both verbatim and item_starts must be sorted by position
      // for each range to get the right shift.
      result.verbatim[range].begin += shift;
      result.verbatim[range].end += shift;
      ++range;
    }
    result.text.append(box);
    // A normal start moves past the box to where the item's text now begins: "- a" at 2 becomes "-
    // [x] a" at 6. A bare start keeps pointing right after the bullet, before the box.
    start.offset = result.text.size() - (start.marker == ItemMarker::bare ? box.size() : 0);
    result.item_starts.push_back(start);
  }
  // Ranges after the last item start move by the full amount inserted.
  const std::size_t shift = result.text.size() - copied;
  for (; range < result.verbatim.size(); ++range) {
    result.verbatim[range].begin += shift;
    result.verbatim[range].end += shift;
  }
  result.text.append(text.substr(copied));
  // Line endings are normalized after insertion, so the already shifted offsets are moved once
  // more.
  end_lines_with_line_feeds(result);
  return result;
}

} // namespace ovrin::tiptap
