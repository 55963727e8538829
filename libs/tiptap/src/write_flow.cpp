/*
 * Writes mdast flow content into a Fragment, which is a text plus marks at offsets within it.
 * Writer::write picks phrasing or flow for the root, node dispatches on each kind, and
 * container_flow joins siblings with blank lines or single line endings. Lists, items and
 * blockquotes first write their children into a separate Fragment, then copy it line by line
 * behind bullets, indents or "> ", moving marks along. State is shared across calls: m_scope is
 * the stack of entered constructs kept by Entered guards, and m_index_stack holds each open
 * container's current child index. m_bullet_current and m_bullet_last_used choose list markers.
 */
#include "writer.hpp"

#include "escape.hpp"

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>

namespace ovrin::tiptap::detail {
namespace {

template <typename... Kinds> bool is_one_of(const mdast::Node &node) {
  return (std::holds_alternative<Kinds>(node) || ...);
}

// Children that make a root be written as one run of phrasing content.
bool is_phrasing(const mdast::Node &node) {
  return is_one_of<mdast::Text, mdast::Emphasis, mdast::Strong, mdast::Delete, mdast::InlineCode,
                   mdast::Link, mdast::Image, mdast::Break>(node);
}

// Whether a node has no children (nodes that cannot have any count too).
bool has_no_children(const mdast::Node &node) {
  return std::visit(
      [](const auto &kind) {
        if constexpr (requires { kind.children; }) {
          return kind.children.empty();
        } else {
          return true;
        }
      },
      node);
}

// What separates two flow siblings: a blank line, except that the items of
// a tight list, and the children of a tight item other than two paragraphs,
// stand on consecutive lines.
std::string_view between(const mdast::Node &left, const mdast::Node &right, const Parent &parent) {
  // A Parent without a spread value separates its children by a blank line.
  if (!parent.spread) {
    return "\n\n";
  }
  if (std::holds_alternative<mdast::Paragraph>(left) &&
      std::holds_alternative<mdast::Paragraph>(right)) {
    return "\n\n";
  }
  // Tight lists put items on consecutive lines, as in "- a\n- b"; a spread list gives "- a\n\n-
  // b".
  return *parent.spread ? "\n\n" : "\n";
}

// Empty text counts as blank, so an item with no content is bare.
bool starts_blank(std::string_view text) {
  return text.empty() || text[0] == '\n' || text[0] == '\r';
}

// Appends `content` line by line, each line after `prefix(line number,
// whether the line is empty)`. Lines end at "\r\n", "\n" or "\r"; a line
// ending at the very end leaves one more, empty, line.
template <typename Prefix>
void append_indented(const Fragment &content, Fragment &out, Prefix prefix) {
  const std::string_view text = content.text;
  // Marks from `content` move by `base`, where `content` starts in `out`, plus `added`, the prefix
  // bytes written up to and including the mark's line.
  const std::size_t base = out.text.size();
  std::size_t added = 0;
  std::size_t mark = 0;
  std::size_t pos = 0;
  // Example with prefix "> ": content "a\nb" gives "> a\n> b", and a mark at 2, the start of "b",
  // lands at 2 + 4 = 6.
  for (std::size_t line = 0;; ++line) {
    const std::size_t eol = std::min(text.find_first_of("\r\n", pos), text.size());
    const std::string_view prefix_text = prefix(line, eol == pos);
    out.text.append(prefix_text);
    added += prefix_text.size();
    std::size_t next = eol;
    if (eol < text.size()) {
      // "\r\n" counts as a single line ending and is copied with its line; a lone "\r" or "\n"
      // also ends a line.
      next += text[eol] == '\r' && eol + 1 < text.size() && text[eol + 1] == '\n' ? 2U : 1U;
    }
    out.text.append(text.substr(pos, next - pos));
    const bool last = eol == text.size();
    // A mark goes with the first line whose end lies past it (offset < next). All remaining marks
    // go with the last line, including one at the very end.
    while (mark < content.marks.size() && (last || content.marks[mark].offset < next)) {
      Mark moved = content.marks[mark++];
      moved.offset += base + added;
      out.marks.push_back(moved);
    }
    if (last) {
      return;
    }
    pos = next;
  }
}

} // namespace

// Mark offsets from `other` are moved by this fragment's former length.
void Fragment::append(const Fragment &other) {
  const std::size_t base = text.size();
  text.append(other.text);
  for (Mark moved : other.marks) {
    moved.offset += base;
    marks.push_back(moved);
  }
}

Fragment Writer::write(const mdast::Root &root) {
  Fragment out;
  // One phrasing child is enough for the whole root to be written as a single phrasing run, lists
  // and other flow children included.
  const bool phrasing = std::any_of(root.children.begin(), root.children.end(), is_phrasing);
  if (phrasing) {
    container_phrasing(root.children, Around{"\n", "\n"}, out);
  } else {
    container_flow(root.children, Parent{}, out);
  }
  // A non-empty result always ends with a line ending; an empty root stays empty.
  if (!out.text.empty() && out.text.back() != '\n' && out.text.back() != '\r') {
    out.text.push_back('\n');
  }
  return out;
}

void Writer::node(const mdast::Node &node, const Parent &parent, Around around, Fragment &out) {
  std::visit(
      [&](const auto &kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, mdast::Paragraph>) {
          paragraph(kind, around, out);
        } else if constexpr (std::is_same_v<Kind, mdast::Heading>) {
          heading(kind, out);
        } else if constexpr (std::is_same_v<Kind, mdast::Text>) {
          text(kind, around, out);
        } else if constexpr (std::is_same_v<Kind, mdast::Emphasis>) {
          // The Entered guard keeps the construct on m_scope only while the children are written,
          // so escaping inside them sees it.
          const Entered entered(m_scope, Construct::emphasis);
          attention("*", "*", kind.children, out);
        } else if constexpr (std::is_same_v<Kind, mdast::Strong>) {
          const Entered entered(m_scope, Construct::strong);
          attention("**", "*", kind.children, out);
        } else if constexpr (std::is_same_v<Kind, mdast::Delete>) {
          const Entered entered(m_scope, Construct::strikethrough);
          attention("~~", "~", kind.children, out);
        } else if constexpr (std::is_same_v<Kind, mdast::InlineCode>) {
          inline_code(kind, out);
        } else if constexpr (std::is_same_v<Kind, mdast::Link>) {
          link(kind, out);
        } else if constexpr (std::is_same_v<Kind, mdast::Image>) {
          image(kind, out);
        } else if constexpr (std::is_same_v<Kind, mdast::Html>) {
          out.text.append(kind.value);
        } else if constexpr (std::is_same_v<Kind, mdast::Break>) {
          hard_break(around, out);
        } else if constexpr (std::is_same_v<Kind, mdast::ThematicBreak>) {
          out.text.append("***");
        } else if constexpr (std::is_same_v<Kind, mdast::List>) {
          list(kind, out);
        } else if constexpr (std::is_same_v<Kind, mdast::ListItem>) {
          list_item(kind, parent, out);
        } else if constexpr (std::is_same_v<Kind, mdast::Blockquote>) {
          blockquote(kind, out);
        } else {
          // Every alternative not named above must be Code, so a new node kind fails to compile
          // until it is handled here.
          static_assert(std::is_same_v<Kind, mdast::Code>);
          code(kind, out);
        }
      },
      node);
}

void Writer::container_flow(const mdast::Children &children, const Parent &self, Fragment &out) {
  // Each nesting level gets its own index slot, which list_item reads for numbering and list reads
  // to spot first children.
  m_index_stack.push_back(0);
  for (std::size_t i = 0; i < children.size(); ++i) {
    m_index_stack.back() = i;
    // Only directly adjacent lists need different markers.
    if (!std::holds_alternative<mdast::List>(children[i])) {
      m_bullet_last_used.reset();
    }
    node(children[i], self, Around{"\n", "\n"}, out);
    if (i + 1 < children.size()) {
      out.text.append(between(children[i], children[i + 1], self));
    }
  }
  m_index_stack.pop_back();
}

void Writer::list(const mdast::List &list, Fragment &out) {
  const Entered entered(m_scope, Construct::list);
  // The enclosing list's marker is saved and restored afterwards, so a nested list does not change
  // its parent's later items.
  const std::optional<char> enclosing_bullet = m_bullet_current;
  char bullet = list.ordered ? '.' : '-';
  const char other = list.ordered ? ')' : '*';
  // Directly after a list that used the same marker, the other marker is used so the two lists
  // stay apart: "-" becomes "*", and "." becomes ")".
  bool use_other = m_bullet_last_used == bullet;
  if (!list.ordered && !list.children.empty() && has_no_children(list.children.front())) {
    // An empty first item directly in the first item of a list that is the
    // first child of an item would read as a thematic break ("- - -").
    const auto &stack = m_scope.stack();
    const std::size_t n = stack.size();
    const std::size_t k = m_index_stack.size();
    // The scope ends with list, list_item, list, list_item. The index stack shows that this list,
    // the item holding it and the outer list are each first children.
    use_other =
        use_other ||
        (n >= 4 && stack[n - 1] == Construct::list && stack[n - 2] == Construct::list_item &&
         stack[n - 3] == Construct::list && stack[n - 4] == Construct::list_item && k >= 3 &&
         m_index_stack[k - 1] == 0 && m_index_stack[k - 2] == 0 && m_index_stack[k - 3] == 0);
  }
  if (use_other) {
    bullet = other;
  }
  m_bullet_current = bullet;
  container_flow(list.children, Parent{.list = &list, .spread = list.spread}, out);
  // This is set only after the children, whose own resets would clear it, so the next sibling list
  // sees this marker.
  m_bullet_last_used = bullet;
  m_bullet_current = enclosing_bullet;
}

void Writer::list_item(const mdast::ListItem &item, const Parent &parent, Fragment &out) {
  // Ordered numbers are start (1 by default) plus the item's index: with start 3, the third item
  // gives "5." or "5)". The sum is taken in 64 bits so a start near the 32-bit limit does not
  // wrap.
  std::string bullet(1, m_bullet_current.value_or('-'));
  if (parent.list != nullptr && parent.list->ordered) {
    const std::uint64_t number =
        std::uint64_t{parent.list->start.value_or(1)} + m_index_stack.back();
    bullet.insert(0, std::to_string(number));
  }
  // Later lines are indented past the marker and its space, so "10. " gives four spaces.
  const std::string indent(bullet.size() + 1, ' ');
  Fragment content;
  {
    const Entered entered(m_scope, Construct::list_item);
    // Children are written into their own fragment first so they can be indented line by line
    // below.
    container_flow(item.children, Parent{.list = nullptr, .spread = item.spread}, content);
  }
  // A bare item, with empty content or a blank first line, gets its marker with no trailing space.
  const bool bare = starts_blank(content.text);
  if (parent.list != nullptr) {
    // The start mark points to where the item's content begins in `out`: after "- " for a normal
    // item (2 when written at offset 0), or right after the bullet for a bare one. Items outside
    // any list get no mark.
    out.marks.push_back(Mark{out.text.size() + bullet.size() + (bare ? 0 : 1),
                             bare ? MarkKind::bare_item_start : MarkKind::item_start,
                             parent.list->ordered ? ListKind::ordered : ListKind::unordered});
  }
  const std::string first = bullet + ' ';
  append_indented(content, out, [&](std::size_t line, bool blank) -> std::string_view {
    if (line == 0) {
      return blank ? std::string_view(bullet) : std::string_view(first);
    }
    // Blank lines after the first get no indent, so no trailing spaces are written.
    return blank ? std::string_view() : std::string_view(indent);
  });
}

void Writer::blockquote(const mdast::Blockquote &blockquote, Fragment &out) {
  Fragment content;
  {
    const Entered entered(m_scope, Construct::blockquote);
    container_flow(blockquote.children, Parent{}, content);
  }
  // Blank lines get ">" alone, so no trailing space is written.
  append_indented(content, out,
                  [](std::size_t, bool blank) -> std::string_view { return blank ? ">" : "> "; });
}

void Writer::heading(const mdast::Heading &heading, Fragment &out) {
  // Depth 0 is written as 1, and depths above 6 are written as 6.
  const int rank = std::clamp(heading.depth == 0 ? 1 : int{heading.depth}, 1, 6);
  Fragment content;
  {
    const Entered atx(m_scope, Construct::heading_atx);
    const Entered phrasing(m_scope, Construct::phrasing);
    container_phrasing(heading.children, Around{"# ", "\n"}, content);
  }
  out.text.append(static_cast<std::size_t>(rank), '#');
  // An empty heading is just its number signs, with no trailing space.
  if (content.text.empty()) {
    return;
  }
  out.text.push_back(' ');
  // A leading space or tab would be taken as part of the "#" marks' space.
  if (content.text[0] == ' ' || content.text[0] == '\t') {
    // Every mark moves by the reference's extra length: 5 for a space and 4 for a tab.
    const std::string reference = content.text[0] == ' ' ? "&#x20;" : "&#x9;";
    content.text.replace(0, 1, reference);
    for (Mark &moved : content.marks) {
      moved.offset += reference.size() - 1;
    }
  }
  out.append(content);
}

void Writer::paragraph(const mdast::Paragraph &paragraph, Around around, Fragment &out) {
  const Entered entered(m_scope, Construct::paragraph);
  const Entered phrasing(m_scope, Construct::phrasing);
  container_phrasing(paragraph.children, around, out);
}

void Writer::code(const mdast::Code &code, Fragment &out) {
  const Entered entered(m_scope, Construct::code_fenced);
  std::size_t longest = 0;
  // The fence is one backtick longer than the longest run in the value and at least three long, so
  // a value holding "````" gets a five-backtick fence.
  for (std::size_t run = 0; const char c : code.value) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(std::max<std::size_t>(longest + 1, 3), '`');
  out.mark(MarkKind::verbatim_begin);
  const std::size_t start = out.text.size();
  out.text.append(fence);
  if (code.lang && !code.lang->empty()) {
    const Entered lang(m_scope, Construct::code_fenced_lang_grave_accent);
    // The language is escaped as read right after the fence and before a following space.
    append_safe(m_scope, fence, *code.lang, " ", out.text, m_scratch, GraveAccent::encode);
  }
  // Meta is written only after a non-empty language, with all text since the fence start as its
  // left context.
  if (code.lang && !code.lang->empty() && code.meta && !code.meta->empty()) {
    const Entered meta(m_scope, Construct::code_fenced_meta_grave_accent);
    out.text.push_back(' ');
    const std::string before = out.text.substr(start);
    append_safe(m_scope, before, *code.meta, "\n", out.text, m_scratch, GraveAccent::encode);
  }
  out.text.push_back('\n');
  // An empty value puts the closing fence on the line right after the opening one.
  if (!code.value.empty()) {
    out.text.append(code.value);
    out.text.push_back('\n');
  }
  out.text.append(fence);
  out.mark(MarkKind::verbatim_end);
}

} // namespace ovrin::tiptap::detail
