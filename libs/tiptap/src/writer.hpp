#pragma once

#include "ovrin/tiptap/mdast.hpp"
#include "ovrin/tiptap/serializer.hpp"

#include "construct_scope.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The serializer's working state and its writers, one per node kind.
namespace ovrin::tiptap::detail {

enum class MarkKind : std::uint8_t { item_start, bare_item_start, verbatim_begin, verbatim_end };

// A position in written text that the passes after serialization need.
struct Mark {
  std::size_t offset = 0;
  MarkKind kind = MarkKind::item_start;
  ListKind list = ListKind::unordered;
};

// Written text with the marks that point into it, in offset order.
struct Fragment {
  std::string text;
  std::vector<Mark> marks;

  void mark(MarkKind kind, ListKind list = ListKind::unordered) {
    marks.push_back(Mark{text.size(), kind, list});
  }
  // Appends `other`, moving its marks along.
  void append(const Fragment &other);
};

// The text that stands directly before and after the node being written.
struct Around {
  std::string_view before;
  std::string_view after;
};

// What a writer needs to know of the parent of its node.
struct Parent {
  // Set when the parent is a list.
  const mdast::List *list = nullptr;
  // Set when the parent is a list or a list item.
  std::optional<bool> spread;
};

// Writes one tree. Not thread-safe; one per serialization.
class Writer {
public:
  [[nodiscard]] Fragment write(const mdast::Root &root);

private:
  void node(const mdast::Node &node, const Parent &parent, Around around, Fragment &out);
  void container_flow(const mdast::Children &children, const Parent &self, Fragment &out);
  void container_phrasing(const mdast::Children &children, Around around, Fragment &out);
  // The first of `children` from `from` on that writes anything, and the
  // first character it writes; `index` is the children's count and `first`
  // absent when none does.
  struct FirstWritten {
    std::size_t index = 0;
    std::optional<char> first;
  };
  [[nodiscard]] FirstWritten first_written(const mdast::Children &children, std::size_t from);
  // The first character the node would be written with (absent when it
  // writes nothing), for the writer of the sibling before it.
  [[nodiscard]] std::optional<char> peek(const mdast::Node &node);

  void list(const mdast::List &list, Fragment &out);
  void list_item(const mdast::ListItem &item, const Parent &parent, Fragment &out);
  void blockquote(const mdast::Blockquote &blockquote, Fragment &out);
  void heading(const mdast::Heading &heading, Fragment &out);
  void paragraph(const mdast::Paragraph &paragraph, Around around, Fragment &out);
  void code(const mdast::Code &code, Fragment &out);

  void text(const mdast::Text &text, Around around, Fragment &out);
  void attention(std::string_view sequence, std::string_view after, const mdast::Children &children,
                 Fragment &out);
  void inline_code(const mdast::InlineCode &code, Fragment &out);
  void link(const mdast::Link &link, Fragment &out);
  void image(const mdast::Image &image, Fragment &out);
  void hard_break(Around around, Fragment &out);
  // Writes a link or image destination and title; `start` is where the
  // construct began in `out`.
  void resource(const std::string &url, const std::optional<std::string> &title, std::size_t start,
                Fragment &out);
  [[nodiscard]] bool breaks_become_spaces() const;

  ConstructScope m_scope;
  std::vector<std::size_t> m_index_stack;
  // The bullet of the list being written, and of the list finished last.
  std::optional<char> m_bullet_current;
  std::optional<char> m_bullet_last_used;
  std::string m_scratch;
};

// Whether a link is written as "<url>".
[[nodiscard]] bool is_autolink(const mdast::Link &link);

} // namespace ovrin::tiptap::detail
