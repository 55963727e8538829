// Converting stored rich-text documents to Markdown, beside the time
// nlohmann needs just to parse the same JSON text: a realistic meeting note
// (a few kilobytes) and a rich-text document of about 1 MB; and inline code
// holding many CR LF line breaks beside the same text without the code mark.
#include "ovrin/tiptap/tiptap.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using nlohmann::json;

json text(const std::string &value) { return json{{"type", "text"}, {"text", value}}; }
json marked(const std::string &value, json marks) {
  return json{{"type", "text"}, {"text", value}, {"marks", std::move(marks)}};
}
json block(const char *type, json content) {
  return json{{"type", type}, {"content", std::move(content)}};
}
json paragraph(json content) { return block("paragraph", std::move(content)); }
json item(json content) { return block("listItem", json::array({paragraph(std::move(content))})); }
json task(bool checked, const std::string &value) {
  return json{{"type", "taskItem"},
              {"attrs", {{"checked", checked}}},
              {"content", json::array({paragraph(json::array({text(value)}))})}};
}

// One section of a meeting note: a heading, prose with marks, links and a
// mention, a bullet list with a nested list, action items, a quote and code.
json section(int n) {
  const std::string k = std::to_string(n);
  json blocks = json::array();
  blocks.push_back(
      json{{"type", "heading"},
           {"attrs", {{"level", 2}}},
           {"content", json::array({text("Topic " + k + ": Q3 planning & roadmap")})}});
  blocks.push_back(paragraph(json::array({
      text("We reviewed the *draft* budget (v" + k + ".2) with "),
      json{{"type", "mention-user"}, {"attrs", {{"id", "u-" + k}, {"label", "Dana Reyes"}}}},
      text(" and agreed on "),
      marked("three priorities", json::array({{{"type", "bold"}}})),
      text(": hiring, the #launch checklist and "),
      marked("customer_success", json::array({{{"type", "code"}}})),
      text(". See "),
      marked("the brief",
             json::array(
                 {{{"type", "link"}, {"attrs", {{"href", "https://example.test/brief/" + k}}}}})),
      text(" - costs are ~20% above plan [estimate]."),
      json{{"type", "hardBreak"}},
      marked("Follow up next week.", json::array({{{"type", "italic"}}})),
  })));
  blocks.push_back(block(
      "bulletList",
      json::array(
          {item(json::array({text("Hire 2 engineers by 1. October")})),
           json{{"type", "listItem"},
                {"content",
                 json::array({paragraph(json::array({text("Launch prep")})),
                              block("orderedList",
                                    json::array({item(json::array({text("QA pass")})),
                                                 item(json::array({text("Docs <draft>")}))}))})}},
           item(json::array({marked("old vendor", json::array({{{"type", "strike"}}})),
                             text(" new vendor")}))})));
  blocks.push_back(
      block("taskList", json::array({task(true, "Send the notes to the team"),
                                     task(false, "Book the offsite for " + k + " people"),
                                     task(false, "Review contract_v2.pdf")})));
  blocks.push_back(block("blockquote", json::array({paragraph(json::array({text(
                                           "\"Ship small, ship often.\" - from the retro")}))})));
  blocks.push_back(
      json{{"type", "codeBlock"},
           {"attrs", {{"language", "sql"}}},
           {"content", json::array({text("SELECT * FROM deals WHERE stage = 'won';\n-- q" + k)})}});
  return blocks;
}

std::string document_text(std::size_t min_bytes) {
  json content = json::array();
  for (int n = 1; content.dump().size() < min_bytes || n == 1; ++n) {
    for (json &b : section(n)) {
      content.push_back(std::move(b));
    }
    if (min_bytes > 100000) {
      // Grow in large steps; dumping after every section would be slow.
      for (int extra = 0; extra < 40; ++extra) {
        for (json &b : section(n * 100 + extra)) {
          content.push_back(std::move(b));
        }
      }
    }
  }
  return json{{"type", "doc"}, {"content", std::move(content)}}.dump();
}

const std::string &note_text() {
  static const std::string k_text = document_text(4000);
  return k_text;
}

const std::string &large_text() {
  static const std::string k_text = document_text(1000000);
  return k_text;
}

// One paragraph whose text is `pieces` times "\r\n- x": every break is
// followed by what would start a list item, which a code span must blank.
std::string crlf_text(std::size_t pieces, bool code) {
  std::string value;
  value.reserve(pieces * 5);
  for (std::size_t i = 0; i < pieces; ++i) {
    value.append("\r\n- x");
  }
  json piece = code ? marked(value, json::array({{{"type", "code"}}})) : text(value);
  return json{{"type", "doc"}, {"content", json::array({paragraph(json::array({piece}))})}}.dump();
}

const std::string &crlf_code_text() {
  static const std::string k_text = crlf_text(200000, true);
  return k_text;
}

const std::string &crlf_plain_text() {
  static const std::string k_text = crlf_text(200000, false);
  return k_text;
}

void parse(benchmark::State &state, const std::string &source) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(json::parse(source));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
  state.counters["json_bytes"] = static_cast<double>(source.size());
}

void convert(benchmark::State &state, const std::string &source) {
  const json document = json::parse(source);
  std::size_t markdown_bytes = 0;
  for (auto _ : state) {
    auto markdown = ovrin::tiptap::tiptap_json_to_md(document);
    markdown_bytes = markdown ? markdown->size() : 0;
    benchmark::DoNotOptimize(markdown);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
  state.counters["markdown_bytes"] = static_cast<double>(markdown_bytes);
}

void BM_NoteParse(benchmark::State &state) { parse(state, note_text()); }
void BM_NoteConvert(benchmark::State &state) { convert(state, note_text()); }
void BM_LargeParse(benchmark::State &state) { parse(state, large_text()); }
void BM_LargeConvert(benchmark::State &state) { convert(state, large_text()); }

// 200 000 pieces "\r\n- x" (1 MB) in a code span, and as plain text.
void BM_CrlfCodeConvert(benchmark::State &state) { convert(state, crlf_code_text()); }
void BM_CrlfPlainConvert(benchmark::State &state) { convert(state, crlf_plain_text()); }

BENCHMARK(BM_NoteParse);
BENCHMARK(BM_NoteConvert);
BENCHMARK(BM_LargeParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeConvert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrlfCodeConvert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrlfPlainConvert)->Unit(benchmark::kMillisecond);

} // namespace
