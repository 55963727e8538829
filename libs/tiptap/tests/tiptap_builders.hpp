/*
 * Each builder returns an nlohmann::json object with the "type", "content", "attrs", "text" or
 * "marks" keys tiptap uses. Calls can therefore nest to spell out whole documents inside test
 * tables.
 */
#pragma once

#include "ovrin/tiptap/tiptap.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Short builders for tiptap documents in test tables, and the conversion
// result as one text ("error: " and the message on failure).
namespace ovrin::tiptap::testing {

using nlohmann::json;
using Nodes = std::vector<json>;

// Nodes built here always carry a "content" array, even an empty one. Text, breaks, rules and
// images are built without it.
inline json node(const std::string &type, const Nodes &content) {
  return json{{"type", type}, {"content", json(content)}};
}
inline json node(const std::string &type, const Nodes &content, json attrs) {
  json n = node(type, content);
  n["attrs"] = std::move(attrs);
  return n;
}
inline json doc(const Nodes &blocks) { return node("doc", blocks); }
inline json para(const Nodes &inlines) { return node("paragraph", inlines); }
inline json text(const std::string &value) { return json{{"type", "text"}, {"text", value}}; }
inline json mark(const std::string &type) { return json{{"type", type}}; }
inline json mark(const std::string &type, json attrs) {
  return json{{"type", type}, {"attrs", std::move(attrs)}};
}
inline json text(const std::string &value, const Nodes &marks) {
  json n = text(value);
  n["marks"] = json(marks);
  return n;
}
inline json link(const std::string &href) { return mark("link", json{{"href", href}}); }
// The level, checked and start values are taken as json, so tests can pass text, fractions or
// out-of-range numbers.
inline json heading(json level, const Nodes &inlines) {
  return node("heading", inlines, json{{"level", std::move(level)}});
}
inline json item(const Nodes &blocks) { return node("listItem", blocks); }
inline json task(json checked, const Nodes &blocks) {
  return node("taskItem", blocks, json{{"checked", std::move(checked)}});
}
// Omits "attrs", giving a task item with no checked state.
inline json task(const Nodes &blocks) { return node("taskItem", blocks); }
inline json bullets(const Nodes &items) { return node("bulletList", items); }
inline json ordered(const Nodes &items) { return node("orderedList", items); }
inline json ordered(json start, const Nodes &items) {
  return node("orderedList", items, json{{"start", std::move(start)}});
}
inline json tasks(const Nodes &items) { return node("taskList", items); }
inline json quote(const Nodes &blocks) { return node("blockquote", blocks); }
// The code sits in a single text child, and an empty string still makes that child.
inline json code_block(const std::string &value) { return node("codeBlock", {text(value)}); }
inline json code_block(const std::string &value, const std::string &language) {
  return node("codeBlock", {text(value)}, json{{"language", language}});
}
inline json hard_break() { return json{{"type", "hardBreak"}}; }
inline json rule() { return json{{"type", "horizontalRule"}}; }
inline json image(json attrs) { return json{{"type", "image"}, {"attrs", std::move(attrs)}}; }
// A paragraph holding one plain text.
inline json line(const std::string &value) { return para({text(value)}); }

// The result is tested and dereferenced like std::expected. On success it yields the Markdown;
// otherwise it yields the error message after "error: ".
inline std::string markdown(const json &document) {
  auto converted = tiptap_json_to_md(document);
  return converted ? *converted : "error: " + converted.error();
}

} // namespace ovrin::tiptap::testing
