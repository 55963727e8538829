#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace ovrin::tiptap {

// The Markdown text of a stored tiptap/ProseMirror JSON document (body
// format "prosemirror_json"), or the serializer's error message. Anything
// that is not a document with a "content" array gives the empty text;
// unknown nodes, attributes and marks are left out. Pure and synchronous;
// safe to call from any thread.
[[nodiscard]] std::expected<std::string, std::string>
tiptap_json_to_md(const nlohmann::json &document);

} // namespace ovrin::tiptap
