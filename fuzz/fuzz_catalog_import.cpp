// The catalogue's conversion of a harmonic record into a station file, on
// records of any name, units, kind, time zone, position, datum, meridian,
// directions and constituents (names, speeds, amplitudes, epochs), and the
// name and position searches over them. What converts must write a station
// file that reads back to the converted values.
//
// The input is a small text, one field a line ("key value"), so that seeds
// are readable and the dictionary's words count:
//   name Boston, Boston Harbor, Massachusetts
//   units feet                    (the kind follows from them unless "kind" is given)
//   kind tide|current|hydraulic|unknown
//   zone :America/New_York
//   position 42.355 -71.05
//   datum 5.1                     meridian -500    flood 361    ebb 361
//   subordinate 0|1               base BOSTON      metric 0|1
//   c M2 28.9841042 4.5 110.2     (a constituent: name, speed, amplitude, epoch)
//   find boston harbor            near 42.35 -71.05 3
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "catalog/catalog.h"
#include "catalog/search.h"
#include "catalog/station_import.h"
#include "catalog/text.h"
#include "stationfile/stationfile.h"

namespace {

double number(std::string_view text) {
  const std::string s(text);
  return std::strtod(s.c_str(), nullptr);
}

int integer(std::string_view text) {
  const std::string s(text);
  const long long v = std::strtoll(s.c_str(), nullptr, 10);
  if (v < INT32_MIN) return INT32_MIN;
  if (v > INT32_MAX) return INT32_MAX;
  return static_cast<int>(v);
}

// The words of a line after its key, split at blanks.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

catalog::Kind kind_named(std::string_view name) {
  if (name == "tide") return catalog::Kind::Tide;
  if (name == "current") return catalog::Kind::Current;
  if (name == "hydraulic") return catalog::Kind::HydraulicCurrent;
  return catalog::Kind::Unknown;
}

// A broken expectation is a finding: it is named, and the run stops.
#define CHECK(condition)                                          \
  do {                                                            \
    if (!(condition)) {                                           \
      std::fprintf(stderr, "round trip broken: %s\n", #condition); \
      std::abort();                                               \
    }                                                             \
  } while (0)

// The converted station, written and read again, holds the converted values
// to the precision of the file's columns, and writes the same text again.
void check_round_trip(const catalog::Conversion& c) {
  const Station& st = c.station;
  const std::string text = catalog::station_file_content(st);
  std::istringstream in(text);
  const Station back = sf::read_station(in);  // a failure here is a finding
  CHECK(back.STANAME == st.STANAME && back.STANOTES == st.STANOTES && back.STACMNT == st.STACMNT);
  CHECK(back.KTIDTYP == st.KTIDTYP && back.CLIST == st.CLIST && back.EXTRA == st.EXTRA);
  CHECK(static_cast<int>(st.CLIST.size() + st.EXTRA.size()) == c.kept && c.kept > 0 &&
        c.kept <= sf::kAllConstituents && st.CLIST.size() <= sf::kConstituents);
  CHECK(std::fabs(back.TZONE - st.TZONE) <= 0.0051 && std::fabs(back.Z0 - st.Z0) <= 0.000051);
  CHECK(back.AZFLOOD == st.AZFLOOD && back.AZEBB == st.AZEBB);
  std::vector<int16_t> listed = st.CLIST;
  listed.insert(listed.end(), st.EXTRA.begin(), st.EXTRA.end());
  for (int16_t k : listed) {
    CHECK(std::fabs(back.AMP[k] - st.AMP[k]) <= 0.000051 && back.AMP[k] > 0);
    CHECK(st.EPOCH[k] >= 0 && st.EPOCH[k] < 360 && std::fabs(back.EPOCH[k] - st.EPOCH[k]) <= 0.0051);
  }
  CHECK(catalog::station_file_content(back) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<catalog::Constituent> table;
  catalog::Record r;
  catalog::ImportOptions options;
  options.when = std::chrono::sys_seconds(std::chrono::seconds(1798761600));  // 1 January 2027
  bool kind_given = false;
  std::vector<std::string> searches;
  std::vector<std::vector<std::string>> nears;

  size_t pos = 0;
  while (pos < input.size()) {
    size_t end = input.find('\n', pos);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(pos, end - pos);
    pos = end + 1;
    const size_t blank = line.find(' ');
    const std::string_view key = line.substr(0, blank);
    const std::string_view value = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    if (key == "name") {
      r.name = catalog::latin1_to_utf8(value);
    } else if (key == "units") {
      r.level_units = std::string(value);
    } else if (key == "kind") {
      r.kind = kind_named(value);
      kind_given = true;
    } else if (key == "zone") {
      r.time_zone = std::string(value);
    } else if (key == "position") {
      const auto w = words(value);
      if (w.size() == 2) catalog::set_position(r, number(w[0]), number(w[1]));
    } else if (key == "datum") {
      r.datum_offset = number(value);
    } else if (key == "meridian") {
      r.zone_offset = integer(value);
    } else if (key == "flood") {
      r.flood_direction = integer(value);
    } else if (key == "ebb") {
      r.ebb_direction = integer(value);
    } else if (key == "subordinate") {
      r.subordinate = value == "1";
    } else if (key == "base") {
      options.base = std::string(value);
    } else if (key == "metric") {
      options.metric = value == "1";
    } else if (key == "source") {
      r.source = catalog::latin1_to_utf8(value);
    } else if (key == "id") {
      r.station_id = catalog::latin1_to_utf8(value);
    } else if (key == "c") {
      const auto w = words(value);
      if (w.size() != 4 || table.size() >= 400) continue;
      r.constants.push_back({static_cast<int>(table.size()), number(w[2]), number(w[3])});
      table.push_back({w[0], number(w[1])});
    } else if (key == "find") {
      searches.emplace_back(value);
    } else if (key == "near") {
      nears.push_back(words(value));
    }
  }
  if (!kind_given) r.kind = catalog::kind_of_units(r.level_units);
  r.search_key = catalog::fold_for_search(r.name);
  if (r.subordinate) r.reference = 0;

  const catalog::Catalog cat = catalog::Catalog::from_parts({"fuzz.tcd"}, {table}, {r});
  for (const std::string& s : searches) (void)catalog::find_by_name(cat, s);
  for (const auto& w : nears) {
    if (w.size() == 3) (void)catalog::nearest(cat, number(w[0]), number(w[1]), integer(w[2]));
  }
  try {
    check_round_trip(catalog::convert(cat, cat.record(0), options));
  } catch (const catalog::ImportError&) {
    // refused with its reason: a subordinate, units or values a station file cannot take
  }
  return 0;
}
