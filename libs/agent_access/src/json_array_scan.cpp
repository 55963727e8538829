#include "ovrin/agent_access/json_array_scan.hpp"

#include "array_scanner.hpp"
#include "array_split.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace ovrin::agent_access {

namespace {

constexpr std::string_view k_bom = "\xEF\xBB\xBF";

// The scan behind both entry points, with the visitor inlined.
template <typename Visit>
std::optional<std::size_t> for_each_element(std::string_view text, Visit &&visit) {
  // The grammar refuses a NUL byte wherever it stands, so the text is not
  // searched for one first (that search cost a tenth of the scan); a leading
  // byte order mark is refused here without starting the scanner.
  if (text.starts_with(k_bom)) {
    return std::nullopt;
  }
  detail::ArrayScanner scanner(text);
  std::size_t size = 0;
  if (!scanner.scan_array(visit, size)) {
    return std::nullopt;
  }
  return size;
}

using Step = detail::ArrayScanner::Step;

// The second part notes where every this many of its elements start, so
// that a page in it is found again from the nearest note.
constexpr std::size_t k_note_every = 64;
// How many bytes of the first element a split point must repeat, and how far
// from where the search starts one is looked for.
constexpr std::size_t k_split_prefix = 8;
constexpr std::size_t k_split_search = std::size_t{1} << 16;

// Whether element `index` belongs to the requested ones.
bool requested(std::size_t index, std::size_t first, std::size_t count) {
  return index >= first && index - first < count;
}

// A likely element boundary at or after `from`: just past the comma of a
// "}," that is followed by the first bytes of the array's first element,
// which must be an object. Null when there is none. A guess only: the bytes
// may stand inside a string or a nested value.
const char *split_point(std::string_view text, const char *first_element, std::size_t from) {
  const std::string_view rest = text.substr(static_cast<std::size_t>(first_element - text.data()));
  if (rest.empty() || rest.front() != '{' || from >= text.size()) {
    return nullptr;
  }
  std::string pattern = "},";
  pattern.append(rest.substr(0, std::min(rest.size(), k_split_prefix)));
  const auto found = text.substr(from, k_split_search).find(pattern);
  return found == std::string_view::npos ? nullptr : text.data() + from + found + 2;
}

// Runs `scanner` to the end of the array; false when it fails.
template <typename OnElement> bool finish(detail::ArrayScanner &scanner, OnElement &&on_element) {
  while (true) {
    switch (scanner.next(on_element)) {
    case Step::more:
      continue;
    case Step::done:
      return true;
    case Step::failed:
      return false;
    }
  }
}

// The check of the second part: from the guessed boundary towards the end.
// Its state is all here, so a check stopped on one thread goes on, exactly
// where it stopped, on another.
struct alignas(64) SecondPart {
  explicit SecondPart(std::string_view text, const char *start) : scanner(text) {
    scanner.start_at(start);
  }

  // Checks elements until the part ends or `stop` is set (the job).
  void run() {
    while (step == Step::more && !stop.load(std::memory_order_relaxed)) {
      step = scanner.next(note);
    }
  }

  // Checks the elements left, whatever `stop` says.
  void finish_here() {
    while (step == Step::more) {
      step = scanner.next(note);
    }
  }

  detail::ArrayScanner scanner;
  std::vector<const char *> notes;
  Step step = Step::more;
  std::atomic<bool> stop{false};

private:
  struct Note {
    SecondPart *part;
    void operator()(std::size_t index, std::string_view element) const {
      if (index % k_note_every == 0) {
        part->notes.push_back(element.data());
      }
    }
  };
  Note note{this};
};

} // namespace

std::optional<JsonArrayScan> detail::scan_json_array_split(std::string_view text, std::size_t first,
                                                           std::size_t count, ScanHelper &helper,
                                                           std::size_t split_from,
                                                           std::size_t min_size) {
  if (text.size() < min_size) {
    return scan_json_array(text, first, count);
  }
  if (text.starts_with(k_bom)) {
    return std::nullopt;
  }
  JsonArrayScan out;
  const auto on_first = [&](std::size_t index, std::string_view element) {
    if (requested(index, first, count)) {
      out.elements.push_back(element);
    }
  };
  ArrayScanner a(text);
  bool closed = false;
  bool closed_ok = false;
  if (!a.open(closed, closed_ok)) {
    return std::nullopt;
  }
  if (closed) {
    return closed_ok ? std::optional(out) : std::nullopt;
  }
  const char *split = split_point(text, a.position(), split_from);
  if (split == nullptr) {
    if (!finish(a, on_first)) {
      return std::nullopt;
    }
    out.size = a.count();
    return out;
  }
  SecondPart b(text, split);
  std::function<void()> job = [&b] { b.run(); };
  helper.post(job);
  Step a_step = Step::more;
  while (a_step == Step::more && a.position() < split) {
    a_step = a.next(on_first);
  }
  if (a_step != Step::more || a.position() != split) {
    // The guess was no element boundary, the array ended before it, or the
    // first part failed: the second part counts for nothing.
    b.stop.store(true, std::memory_order_relaxed);
    helper.join();
    if (a_step == Step::failed || (a_step == Step::more && !finish(a, on_first))) {
      return std::nullopt;
    }
    out.size = a.count();
    return out;
  }
  // The helper stops after its element in progress, and this thread checks
  // what it has left, so a helper that started late (or runs slowly) never
  // holds this thread up.
  b.stop.store(true, std::memory_order_relaxed);
  helper.join();
  b.finish_here();
  if (b.step != Step::done) {
    return std::nullopt;
  }
  const std::size_t before = a.count();
  out.size = before + b.scanner.count();
  // The requested elements of the second part, found again from the note
  // before the first of them; that part is known to be valid.
  const std::size_t from = std::max(first, before);
  if (from < out.size && requested(from, first, count)) {
    const std::size_t note = (from - before) / k_note_every;
    ArrayScanner c(text);
    c.start_at(b.notes[note]);
    const std::size_t base = before + note * k_note_every;
    bool past = false;
    const auto on_again = [&](std::size_t index, std::string_view element) {
      if (requested(base + index, first, count)) {
        out.elements.push_back(element);
      } else if (base + index >= from) {
        past = true;
      }
    };
    while (!past && c.next(on_again) == Step::more) {
    }
  }
  return out;
}

std::optional<JsonArrayScan> detail::scan_json_array_helped(std::string_view text,
                                                            std::size_t first, std::size_t count,
                                                            ScanHelper &helper) {
  return scan_json_array_split(text, first, count, helper, text.size() / 2, k_min_split_size);
}

std::optional<JsonArrayScan> scan_json_array(std::string_view text, std::size_t first,
                                             std::size_t count) {
  JsonArrayScan out;
  const auto size = for_each_element(text, [&](std::size_t index, std::string_view element) {
    if (requested(index, first, count)) {
      out.elements.push_back(element);
    }
  });
  if (!size) {
    return std::nullopt;
  }
  out.size = *size;
  return out;
}

std::optional<std::size_t> for_each_json_array_element(std::string_view text,
                                                       const ElementVisitor &visit) {
  return for_each_element(text, visit);
}

} // namespace ovrin::agent_access
