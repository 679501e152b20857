#include "catalog/ranking.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "catalog/text.h"

namespace catalog {

namespace {

bool is_word_byte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u);
}

// The words of a folded text: its runs of letters and digits.
std::vector<std::string_view> words_of(std::string_view folded) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < folded.size()) {
    while (i < folded.size() && !is_word_byte(folded[i])) ++i;
    const size_t start = i;
    while (i < folded.size() && is_word_byte(folded[i])) ++i;
    if (i > start) out.push_back(folded.substr(start, i - start));
  }
  return out;
}

NameFit fit_of(std::string_view folded_name, const std::vector<std::string_view>& wanted) {
  const std::vector<std::string_view> name = words_of(folded_name);
  const std::vector<std::string_view> first = words_of(folded_name.substr(0, folded_name.find(',')));
  if (wanted.empty()) return NameFit::Inside;
  if (std::equal(name.begin(), name.end(), wanted.begin(), wanted.end()) ||
      std::equal(first.begin(), first.end(), wanted.begin(), wanted.end()))
    return NameFit::Whole;
  if (name.size() >= wanted.size()) {
    bool starts = true;
    for (size_t k = 0; k < wanted.size() && starts; ++k)
      starts = k + 1 < wanted.size() ? name[k] == wanted[k] : name[k].starts_with(wanted[k]);
    if (starts) return NameFit::Starts;
  }
  const bool word_starts = std::all_of(wanted.begin(), wanted.end(), [&](std::string_view w) {
    return std::any_of(name.begin(), name.end(), [&](std::string_view n) { return n.starts_with(w); });
  });
  return word_starts ? NameFit::WordStarts : NameFit::Inside;
}

// Station files ("file"), then the TCD files, then the world's sources.
std::pair<int, std::string_view> source_order(const Record& r) {
  if (r.source_key == "file") return {0, {}};
  if (r.source_key == "tcd") return {1, {}};
  return {2, r.source_key};
}

// The optimal string alignment distance (insertions, deletions,
// substitutions and swaps of neighbours), or limit + 1 when it is more.
size_t edit_distance(std::string_view a, std::string_view b, size_t limit) {
  if (a.size() > b.size() + limit || b.size() > a.size() + limit) return limit + 1;
  std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    size_t row_least = current[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) current[j] = std::min(current[j], before[j - 2] + 1);
      row_least = std::min(row_least, current[j]);
    }
    if (row_least > limit) return limit + 1;
    before.swap(previous);
    previous.swap(current);
  }
  return previous[b.size()];
}

std::string joined(const std::vector<std::string_view>& words) {
  std::string out;
  for (const std::string_view w : words) out += (out.empty() ? "" : " ") + std::string(w);
  return out;
}

}  // namespace

NameFit name_fit(std::string_view name, std::string_view words) {
  const std::string folded = fold_for_search(words);
  return fit_of(fold_for_search(name), words_of(folded));
}

std::vector<int> rank_by_name(const Catalog& catalog, std::span<const int> candidates, std::string_view words) {
  const std::string folded = fold_for_search(words);
  const std::vector<std::string_view> wanted = words_of(folded);
  struct Ranked {
    NameFit fit;
    bool current, subordinate;
    std::pair<int, std::string_view> source;
    int index;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(candidates.size());
  for (const int i : candidates) {
    const Record& r = catalog.record(i);
    ranked.push_back({fit_of(r.search_key, wanted), r.kind != Kind::Tide, r.subordinate, source_order(r), i});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return std::tie(a.fit, a.current, a.subordinate, a.source) < std::tie(b.fit, b.current, b.subordinate, b.source);
  });
  std::vector<int> out;
  out.reserve(ranked.size());
  for (const Ranked& r : ranked) out.push_back(r.index);
  return out;
}

std::vector<std::string> nearest_names(const Catalog& catalog, std::string_view words, int count) {
  const std::string folded = fold_for_search(words);
  const std::string wanted = joined(words_of(folded));
  if (wanted.empty() || count < 1) return {};
  // A letter wrong in four, two in eight, three beyond.
  const size_t limit = wanted.size() <= 4 ? 1 : wanted.size() <= 8 ? 2 : 3;
  // Each name found: its distance, and how many stations bear it.
  struct Near {
    size_t distance = 0;
    int stations = 0;
    std::string shown;  // as a name writes it, a mixed-case one where there is one
  };
  std::map<std::string, Near> found;  // by the folded text
  const auto consider = [&](std::string_view original, const std::string& key) {
    const size_t d = edit_distance(wanted, key, limit);
    if (d > limit || d == 0) return;
    auto [it, added] = found.try_emplace(key, Near{d, 0, std::string(original)});
    ++it->second.stations;
    const auto has_lower = [](std::string_view s) { return std::any_of(s.begin(), s.end(), ::islower); };
    if (!added && !has_lower(it->second.shown) && has_lower(original)) it->second.shown = std::string(original);
  };
  // Besides a name's first part, each run of as many of its words as were
  // given within one of its parts between commas, as the name spells it:
  // "York" in "The Battery, New York" for "yrok", "New York" for "new yrok".
  const size_t given = static_cast<size_t>(std::count(wanted.begin(), wanted.end(), ' ')) + 1;
  struct Span {
    size_t start, end, part;  // a word's bytes in the name, and which part holds it
  };
  std::vector<Span> spans;
  for (const auto& [index, whole_name] : catalog.names()) {
    const std::string_view name = whole_name;
    const std::string_view first = name.substr(0, name.find(','));
    consider(first, joined(words_of(fold_for_search(first))));
    spans.clear();
    size_t i = 0, part = 0;
    while (i < name.size()) {
      for (; i < name.size() && !is_word_byte(name[i]); ++i) part += name[i] == ',';
      const size_t start = i;
      while (i < name.size() && is_word_byte(name[i])) ++i;
      if (i > start) spans.push_back({start, i, part});
    }
    for (size_t w = 0; w + given <= spans.size(); ++w) {
      if (spans[w].part != spans[w + given - 1].part) continue;
      const size_t start = spans[w].start, end = spans[w + given - 1].end;
      if (end - start + limit < wanted.size()) continue;
      if (start == 0 && end == first.size()) continue;  // the first part again
      const std::string_view run = name.substr(start, end - start);
      consider(run, joined(words_of(fold_for_search(run))));
    }
  }
  std::vector<std::pair<std::string, Near>> list(found.begin(), found.end());
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return std::tie(a.second.distance, b.second.stations) < std::tie(b.second.distance, a.second.stations);
  });
  std::vector<std::string> out;
  for (const auto& [key, near] : list) {
    // Only the nearest: "Boston" for "bostn", not "Boat" as well.
    if (static_cast<int>(out.size()) == count || near.distance > list.front().second.distance) break;
    out.push_back(near.shown);
  }
  return out;
}

}  // namespace catalog
