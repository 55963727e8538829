/*
 * Converts a Tiptap JSON document to Markdown by way of an mdast tree.
 */
#include "ovrin/tiptap/tiptap.hpp"

#include "ovrin/tiptap/from_ast.hpp"
#include "ovrin/tiptap/to_ast.hpp"

namespace ovrin::tiptap {

std::expected<std::string, std::string> tiptap_json_to_md(const nlohmann::json &document) {
  return mdast_to_markdown(to_ast(document));
}

} // namespace ovrin::tiptap
