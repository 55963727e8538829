#include "ovrin/agent_access/json_text.hpp"
#include "ovrin/agent_access/records.hpp"
#include "ovrin/db_app/session_types.hpp"
#include "ovrin/text/whitespace.hpp"
#include "ovrin/tiptap/tiptap.hpp"

namespace ovrin::agent_access {

namespace {

// The Markdown of a stored body: rich-text JSON converted (trailing white
// space cut), everything else, and every body that does not convert, as is.
std::string body_markdown(const std::string &body_format, std::string body) {
  if (body_format != "prosemirror_json") {
    return body;
  }
  const auto parsed = parse_json_text(body);
  if (!parsed) {
    return body;
  }
  const auto markdown = tiptap::tiptap_json_to_md(*parsed);
  if (!markdown) {
    return body;
  }
  return std::string(text::trim_end(*markdown));
}

} // namespace

Document Document::from(db_app::SessionDocumentRow row) {
  auto markdown = body_markdown(row.body_format, std::move(row.body));
  return Document{std::move(row.id),         std::move(row.kind),      std::move(row.template_id),
                  std::move(row.title),      std::move(markdown),      row.sort_order,
                  std::move(row.created_at), std::move(row.updated_at)};
}

} // namespace ovrin::agent_access
