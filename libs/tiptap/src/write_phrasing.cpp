#include "writer.hpp"

#include "escape.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <variant>
#include <vector>

namespace ovrin::tiptap::detail {
namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A scheme: a letter, then at least one more letter, "+", "-" or ".", then ":".
bool starts_with_scheme(std::string_view url) {
  if (url.empty() || !is_ascii_alpha(url[0])) {
    return false;
  }
  std::size_t i = 1;
  while (i < url.size() &&
         (is_ascii_alpha(url[i]) || url[i] == '+' || url[i] == '-' || url[i] == '.')) {
    ++i;
  }
  return i >= 2 && i < url.size() && url[i] == ':';
}

bool is_control_or_space(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code <= 0x20 || code == 0x7F;
}

bool has_control_or_space(std::string_view url) {
  return std::any_of(url.begin(), url.end(), is_control_or_space);
}

// The lengths of the runs of backticks in a code span's value.
std::string code_span_fence(std::string_view value) {
  std::vector<bool> run_lengths(value.size() + 2, false);
  for (std::size_t i = 0; i < value.size();) {
    if (value[i] != '`') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < value.size() && value[j] == '`') {
      ++j;
    }
    run_lengths[j - i] = true;
    i = j;
  }
  std::size_t size = 1;
  while (run_lengths[size]) {
    ++size;
  }
  return std::string(size, '`');
}

bool is_code_span_space(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// Whether a code span needs one space inside each fence: the value begins or
// ends with a backtick, or begins and ends with spaces or line endings
// without consisting only of them.
bool needs_padding(std::string_view value) {
  if (std::all_of(value.begin(), value.end(), is_code_span_space)) {
    return false;
  }
  return (is_code_span_space(value.front()) && is_code_span_space(value.back())) ||
         value.front() == '`' || value.back() == '`';
}

} // namespace

bool is_autolink(const mdast::Link &link) {
  if (link.url.empty() || link.title || link.children.size() != 1) {
    return false;
  }
  const auto *text = std::get_if<mdast::Text>(&link.children.front());
  if (text == nullptr) {
    return false;
  }
  const std::string_view url = link.url;
  const bool same_text =
      text->value == url || (url.starts_with("mailto:") && url.substr(7) == text->value);
  return same_text && starts_with_scheme(url) && std::none_of(url.begin(), url.end(), [](char c) {
           return is_control_or_space(c) || c == '<' || c == '>';
         });
}

void Writer::container_phrasing(const mdast::Children &children, Around around, Fragment &out) {
  m_index_stack.push_back(0);
  // What stands around each child is what is actually written around it:
  // children that write nothing (an empty text) are looked through.
  std::string_view before = around.before;
  char before_char = '\0';
  FirstWritten next;
  for (std::size_t i = 0; i < children.size(); ++i) {
    m_index_stack.back() = i;
    // A root written as one line may hold lists among its other children.
    if (!std::holds_alternative<mdast::List>(children[i])) {
      m_bullet_last_used.reset();
    }
    if (next.index <= i) {
      next = first_written(children, i + 1);
    }
    const char after_char = next.first.value_or('\0');
    const std::string_view after =
        next.first ? std::string_view(&after_char, 1) : std::string_view(around.after);
    const std::size_t start = out.text.size();
    node(children[i], Parent{}, Around{before, after}, out);
    if (out.text.size() > start) {
      before_char = out.text.back();
      before = std::string_view(&before_char, 1);
    }
  }
  m_index_stack.pop_back();
}

Writer::FirstWritten Writer::first_written(const mdast::Children &children, std::size_t from) {
  // Trial writes of lists must leave no remembered marker behind; each one
  // starts from what the real write will find. Only texts and paragraphs use
  // what follows them, and neither leaves a marker, so the walk starts with
  // none remembered.
  const std::optional<char> remembered = m_bullet_last_used;
  m_bullet_last_used.reset();
  FirstWritten found{children.size(), std::nullopt};
  for (std::size_t j = from; j < children.size(); ++j) {
    if (!std::holds_alternative<mdast::List>(children[j])) {
      m_bullet_last_used.reset();
    }
    if (const std::optional<char> first = peek(children[j])) {
      found = FirstWritten{j, first};
      break;
    }
  }
  m_bullet_last_used = remembered;
  return found;
}

std::optional<char> Writer::peek(const mdast::Node &node) {
  if (const auto *text_node = std::get_if<mdast::Text>(&node)) {
    return first_safe_char(m_scope, text_node->value);
  }
  if (std::holds_alternative<mdast::Emphasis>(node) ||
      std::holds_alternative<mdast::Strong>(node)) {
    return '*';
  }
  if (std::holds_alternative<mdast::Delete>(node)) {
    return '~';
  }
  if (std::holds_alternative<mdast::InlineCode>(node)) {
    return '`';
  }
  if (const auto *link_node = std::get_if<mdast::Link>(&node)) {
    return is_autolink(*link_node) ? '<' : '[';
  }
  if (std::holds_alternative<mdast::Image>(node)) {
    return '!';
  }
  if (std::holds_alternative<mdast::Html>(node)) {
    return '<';
  }
  if (std::holds_alternative<mdast::Break>(node)) {
    return breaks_become_spaces() ? ' ' : '\\';
  }
  // Flow content among phrasing siblings (a root holding both) is written
  // once to learn how it begins.
  Fragment trial;
  this->node(node, Parent{}, Around{}, trial);
  if (trial.text.empty()) {
    return std::nullopt;
  }
  return trial.text.front();
}

void Writer::text(const mdast::Text &text, Around around, Fragment &out) {
  append_safe(m_scope, around.before, text.value, around.after, out.text, m_scratch);
}

void Writer::attention(std::string_view sequence, std::string_view after,
                       const mdast::Children &children, Fragment &out) {
  out.text.append(sequence);
  container_phrasing(children, Around{sequence, after}, out);
  out.text.append(sequence);
}

void Writer::inline_code(const mdast::InlineCode &code, Fragment &out) {
  std::string value = code.value;
  const std::string fence = code_span_fence(value);
  if (!value.empty() && needs_padding(value)) {
    value.insert(value.begin(), ' ');
    value.push_back(' ');
  }
  blank_block_starts_in_code(value);
  out.mark(MarkKind::verbatim_begin);
  out.text.append(fence);
  out.text.append(value);
  out.text.append(fence);
  out.mark(MarkKind::verbatim_end);
}

void Writer::link(const mdast::Link &link, Fragment &out) {
  if (is_autolink(link)) {
    // The url is written outside of every enclosing construct.
    std::vector<Construct> enclosing = m_scope.take();
    m_scope.enter(Construct::autolink);
    out.text.push_back('<');
    container_phrasing(link.children, Around{"<", ">"}, out);
    out.text.push_back('>');
    m_scope.restore(std::move(enclosing));
    return;
  }
  const Entered entered(m_scope, Construct::link);
  const std::size_t start = out.text.size();
  out.text.push_back('[');
  {
    const Entered label(m_scope, Construct::label);
    container_phrasing(link.children, Around{"[", "]("}, out);
  }
  out.text.append("](");
  resource(link.url, link.title, start, out);
}

void Writer::image(const mdast::Image &image, Fragment &out) {
  const Entered entered(m_scope, Construct::image);
  const std::size_t start = out.text.size();
  {
    const Entered label(m_scope, Construct::label);
    out.text.append("![");
    append_safe(m_scope, "![", image.alt, "]", out.text, m_scratch);
  }
  out.text.append("](");
  resource(image.url, image.title, start, out);
}

void Writer::resource(const std::string &url, const std::optional<std::string> &title,
                      std::size_t start, Fragment &out) {
  if ((url.empty() && title) || has_control_or_space(url)) {
    const Entered literal(m_scope, Construct::destination_literal);
    out.text.push_back('<');
    const std::string before = out.text.substr(start);
    append_safe(m_scope, before, url, ">", out.text, m_scratch);
    out.text.push_back('>');
  } else {
    const Entered raw(m_scope, Construct::destination_raw);
    const std::string before = out.text.substr(start);
    append_safe(m_scope, before, url, title ? " " : ")", out.text, m_scratch);
  }
  if (title) {
    const Entered quoted(m_scope, Construct::title_quote);
    out.text.append(" \"");
    const std::string before = out.text.substr(start);
    append_safe(m_scope, before, *title, "\"", out.text, m_scratch);
    out.text.push_back('"');
  }
  out.text.push_back(')');
}

bool Writer::breaks_become_spaces() const {
  // Where a line ending cannot stand (a heading, for one), a break is a space.
  constexpr ConstructSet k_no_line_endings =
      construct_bit(Construct::code_fenced_lang_grave_accent) |
      construct_bit(Construct::code_fenced_meta_grave_accent) |
      construct_bit(Construct::destination_literal) | construct_bit(Construct::heading_atx);
  return (m_scope.in_scope() & k_no_line_endings) != 0;
}

void Writer::hard_break(Around around, Fragment &out) {
  if (!breaks_become_spaces()) {
    out.text.append("\\\n");
    return;
  }
  if (around.before.find_first_of(" \t") == std::string_view::npos) {
    out.text.push_back(' ');
  }
}

} // namespace ovrin::tiptap::detail
