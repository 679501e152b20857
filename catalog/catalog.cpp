// Finding the catalogue's files and reading them into one list of records.
#include "catalog/catalog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

#include "catalog/station_id.h"
#include "catalog/catalog_index.h"
#include "catalog/tcd_reader.h"
#include "catalog/tidebase_reader.h"
#include "engine/angles.h"

namespace catalog {

namespace fs = std::filesystem;

namespace {

// A file read whole, its records given their ids.
TcdReader::Contents read_whole(const fs::path& file) {
  TcdReader::Contents contents = is_tidebase_file(file) ? TidebaseReader::read(file) : TcdReader::read(file);
  assign_station_ids(contents.records);
  return contents;
}

}  // namespace

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Tide: return "tide";
    case Kind::Current: return "current";
    case Kind::HydraulicCurrent: return "hydraulic current";
    case Kind::Unknown: break;
  }
  return "unknown";
}

std::string datum_short_name(std::string_view name) {
  std::string initials;
  int words = 0;
  bool in_word = false;
  for (char c : name) {
    const bool letter = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (letter && !in_word) {
      initials += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      ++words;
    }
    in_word = letter;
  }
  if (words <= 1) return std::string(name);
  return initials;
}

Kind kind_of_units(std::string_view units) {
  if (units == "feet" || units == "meters") return Kind::Tide;
  if (units == "knots") return Kind::Current;
  if (units == "knots^2") return Kind::HydraulicCurrent;
  return Kind::Unknown;
}

void set_position(Record& record, double latitude, double longitude) {
  record.latitude = latitude;
  record.longitude = longitude;
  record.has_position = std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90 &&
                        std::fabs(longitude) <= 360 && !(latitude == 0 && longitude == 0);
  if (record.has_position && longitude > 180) record.longitude = longitude - 360;
}

namespace {

// The *.tcd and *.tidebase files of a folder in name order (the extension in
// any case).
std::vector<fs::path> tcd_files_in(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if ((ext == ".tcd" || ext == ".tidebase") && it->is_regular_file(ec)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A file is taken as it is (its reading reports what is wrong with it); a
// folder gives its TCD files; anything else nothing.
void add_entry(const fs::path& entry, std::vector<fs::path>& files) {
  std::error_code ec;
  if (fs::is_directory(entry, ec)) {
    for (const fs::path& f : tcd_files_in(entry)) files.push_back(f);
  } else if (fs::exists(entry, ec)) {
    files.push_back(entry);
  }
}

}  // namespace

bool is_tidebase_file(const fs::path& file) {
  static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  std::ifstream in(file, std::ios::binary);
  char head[16] = {};
  return in.read(head, sizeof head) && std::equal(head, head + sizeof head, kMagic);
}

std::vector<fs::path> catalogue_files(const std::optional<std::string>& explicit_path, const char* hfile_path,
                                      std::string_view standard_folder, const fs::path& world_database) {
  std::vector<std::string> tried;
  std::string source;
  if (explicit_path) {
    tried.push_back(*explicit_path);
  } else if (hfile_path && *hfile_path) {
    std::string_view list(hfile_path);
    while (!list.empty()) {
      const size_t colon = list.find(':');
      const std::string_view entry = list.substr(0, colon);
      if (!entry.empty()) tried.emplace_back(entry);
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    source = " (from HFILE_PATH)";
  } else {
    tried.emplace_back(standard_folder);
    source = " (the folder of the xtide-data package, which may not be installed)";
  }
  std::vector<fs::path> files;
  for (const std::string& entry : tried) add_entry(entry, files);
  // Without --catalog the installed world catalogue follows the TCD files;
  // it stands alone only when the standard folder has none (HFILE_PATH
  // naming no file is a mistake to report).
  const bool from_hfile_path = !explicit_path && hfile_path && *hfile_path;
  std::error_code ec;
  if (!explicit_path && !world_database.empty() && (!files.empty() || !from_hfile_path)) {
    if (fs::is_regular_file(world_database, ec)) {
      files.push_back(world_database);
    } else if (files.empty()) {
      tried.push_back(world_database.string());
    }
  }
  if (files.empty()) {
    std::string message = "no TCD file found; tried ";
    for (size_t i = 0; i < tried.size(); ++i) message += (i ? ", " : "") + tried[i];
    if (tried.empty()) message += "nothing";
    message += source;
    throw CatalogError(message, tried);
  }
  return files;
}

struct Catalog::State {
  // The records of one file: in the store, or read through its index.
  struct Part {
    fs::path file;
    int first = 0, count = 0;
    std::unique_ptr<CatalogIndex> index;
  };
  std::recursive_mutex mutex;
  fs::path folder;  // of the indexes; empty for none
  std::vector<Part> parts;
  std::deque<Record> store;
  std::vector<Record*> slots;  // by catalogue index; null until read
  // Which records another shadows (by catalogue index: the shadowing one's,
  // else -1), once known.
  bool shadows_known = false;
  std::vector<int> shadowed_by;
  std::optional<std::vector<Position>> positions;
  std::optional<std::vector<Record>> all;

  Part& part_of(int index) {
    for (Part& p : parts)
      if (index >= p.first && index < p.first + p.count) return p;
    throw std::out_of_range("no record " + std::to_string(index));
  }
  int part_number(const Part& p) const { return static_cast<int>(&p - parts.data()); }

  // A record of a file read or unpacked, put in the store: its catalogue
  // index, file and reference, and whether a record of another file shadows it.
  Record& put(const Part& p, Record r) {
    r.file = part_number(p);
    r.index = p.first + r.file_record;
    if (r.reference >= 0) r.reference += p.first;
    if (shadows_known) r.shadowed_by = shadower(r.index);
    Record& kept = store.emplace_back(std::move(r));
    slots.at(static_cast<size_t>(kept.index)) = &kept;
    return kept;
  }

  // A file whose index was found damaged: read whole, its index made anew,
  // its records not yet read put in the store.
  void reload(Part& p) {
    const std::optional<FileState> before = file_state(p.file);
    TcdReader::Contents contents = read_whole(p.file);
    if (before && !folder.empty()) CatalogIndex::make(p.file, *before, contents, folder);
    p.index.reset();
    for (Record& r : contents.records)
      if (!slots.at(static_cast<size_t>(p.first + r.file_record))) put(p, std::move(r));
  }

  // Runs use(index) on a part read through its index; when it has none, or
  // the index is found damaged (then dropped, the file read whole), runs
  // whole() instead.
  template <typename Index, typename Whole>
  void either(Part& p, Index use, Whole whole) {
    if (p.index) {
      try {
        use(*p.index);
        return;
      } catch (const IndexDamaged&) {
        reload(p);
      }
    }
    whole();
  }

  // For every part in turn: use(index, part) through its index, else
  // whole(part); what a damaged index gave before it was found so is taken
  // back from out.
  template <typename Out, typename Index, typename Whole>
  void each_part(Out& out, Index use, Whole whole) {
    for (Part& p : parts) {
      const size_t start = out.size();
      either(
          p, [&](const CatalogIndex& i) { use(i, p); },
          [&] {
            out.resize(start);
            whole(p);
          });
    }
  }

  Record& fetch(int index) {
    if (Record* r = slots.at(static_cast<size_t>(index))) {
      if (!shadows_known && shadow_key(*r).role == ShadowKey::Shadowed) find_shadows();
      return *r;
    }
    Part& p = part_of(index);
    Record* got = nullptr;
    either(
        p,
        [&](const CatalogIndex& i) {
          Record r = i.record(index - p.first);
          if (!shadows_known && shadow_key(r).role == ShadowKey::Shadowed) find_shadows();
          got = &put(p, std::move(r));
        },
        [&] { got = slots.at(static_cast<size_t>(index)); });
    return *got;
  }

  // The NOAA-once rule: a NOAA station of a TideBase file that a TCD file
  // of the list also holds (the same NOAA identifier and kind) is shadowed
  // by the first such TCD record.
  void find_shadows() {
    if (shadows_known) return;
    struct Side {
      int index;
      ShadowKey key;
      Kind kind;
    };
    std::vector<Side> sides;
    for (Part& p : parts) {
      either(
          p,
          [&](const CatalogIndex& i) {
            std::vector<CatalogIndex::Shadowing> keys = i.shadow_keys();
            sides.reserve(sides.size() + keys.size());
            for (CatalogIndex::Shadowing& s : keys) sides.push_back({p.first + s.number, std::move(s.key), s.kind});
          },
          [&] {
            for (int k = p.first; k < p.first + p.count; ++k) {
              const Record& r = *slots.at(static_cast<size_t>(k));
              ShadowKey key = shadow_key(r);
              if (key.role != ShadowKey::None) sides.push_back({k, std::move(key), r.kind});
            }
          });
    }
    // The first record that shadows each (identifier, kind); thousands of
    // them, looked up as many times: hashed.
    const auto joined = [](const Side& s) { return s.key.key + char('0' + static_cast<int>(s.kind)); };
    std::unordered_map<std::string, int> noaa;
    noaa.reserve(sides.size());
    for (const Side& s : sides)
      if (s.key.role == ShadowKey::Shadows) noaa.emplace(joined(s), s.index);
    shadowed_by.assign(slots.size(), -1);
    if (!noaa.empty()) {
      for (const Side& s : sides) {
        if (s.key.role != ShadowKey::Shadowed) continue;
        const auto it = noaa.find(joined(s));
        if (it != noaa.end()) shadowed_by.at(static_cast<size_t>(s.index)) = it->second;
      }
    }
    for (Record& r : store) r.shadowed_by = shadower(r.index);
    shadows_known = true;
  }

  // The record that shadows a record, -1 for none, as far as known.
  int shadower(int index) const {
    return index >= 0 && static_cast<size_t>(index) < shadowed_by.size() ? shadowed_by[static_cast<size_t>(index)] : -1;
  }
  bool shadowed(int index) {
    find_shadows();
    return shadower(index) >= 0;
  }
};

Catalog::Catalog() : state_(std::make_shared<State>()) {}

void Catalog::add_whole(std::vector<Record> records) {
  State& st = *state_;
  State::Part& p = st.parts.back();
  p.count = static_cast<int>(records.size());
  count_ += p.count;
  st.slots.resize(static_cast<size_t>(count_), nullptr);
  for (Record& r : records) st.put(p, std::move(r));
}

Catalog Catalog::load(const std::vector<fs::path>& files) { return open(files, {}); }

Catalog Catalog::open(const std::vector<fs::path>& files, const fs::path& index_folder) {
  Catalog catalog;
  catalog.state_ = std::make_shared<State>();
  State& st = *catalog.state_;
  st.folder = index_folder;
  for (const fs::path& file : files) {
    catalog.has_world_ = catalog.has_world_ || is_tidebase_file(file);
    catalog.files_.push_back(file);
    State::Part& p = st.parts.emplace_back();
    p.file = file;
    p.first = catalog.count_;
    if (!index_folder.empty()) p.index = CatalogIndex::open(file, index_folder);
    if (p.index) {
      catalog.constituents_.push_back(p.index->constituents());
      p.count = p.index->count();
      catalog.count_ += p.count;
      st.slots.resize(static_cast<size_t>(catalog.count_), nullptr);
      continue;
    }
    const std::optional<FileState> before = file_state(file);
    TcdReader::Contents contents = read_whole(file);
    if (before && !index_folder.empty()) CatalogIndex::make(file, *before, contents, index_folder);
    catalog.constituents_.push_back(std::move(contents.constituents));
    catalog.add_whole(std::move(contents.records));
  }
  // Records read whole are marked now; those read through an index when
  // they are read.
  if (std::any_of(st.parts.begin(), st.parts.end(), [](const State::Part& p) { return !p.index; })) st.find_shadows();
  return catalog;
}

const Record& Catalog::record(int index) const {
  if (index < 0 || index >= count_) throw std::out_of_range("no record " + std::to_string(index));
  const std::lock_guard lock(state_->mutex);
  return state_->fetch(index);
}

const std::vector<Record>& Catalog::records() const {
  const std::lock_guard lock(state_->mutex);
  State& st = *state_;
  if (!st.all) {
    std::vector<Record> all;
    all.reserve(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i) all.push_back(st.fetch(i));
    st.all = std::move(all);
  }
  return *st.all;
}

int Catalog::find_id(std::string_view id) const {
  const std::string key = id_key(id);
  const std::lock_guard lock(state_->mutex);
  State& st = *state_;
  for (State::Part& p : st.parts) {
    int found = -1;
    st.either(
        p, [&](const CatalogIndex& i) { found = i.find_id(key); },
        [&] {
          for (int k = p.first; k < p.first + p.count && found < 0; ++k)
            if (id_key(st.slots.at(static_cast<size_t>(k))->id) == key) found = k - p.first;
        });
    if (found >= 0) return p.first + found;
  }
  return -1;
}

namespace {

// Whether a folded name holds every folded word.
bool holds_all(std::string_view key, const std::vector<std::string>& words) {
  return std::all_of(words.begin(), words.end(), [&](const std::string& w) { return key.find(w) != std::string::npos; });
}

// The characters of UTF-8 text (its bytes that do not continue one).
size_t characters(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::vector<Catalog::NameEntry> Catalog::name_matches(const std::vector<std::string>& words) const {
  std::vector<NameEntry> out;
  if (words.empty()) return out;
  // The trigram index finds the names that hold the words of three
  // characters or more; shorter words are checked on those (or, with none
  // longer, on every name).
  std::vector<std::string> indexed;
  for (const std::string& w : words)
    if (characters(w) >= 3) indexed.push_back(w);
  const std::lock_guard lock(state_->mutex);
  State& st = *state_;
  st.each_part(
      out,
      [&](const CatalogIndex& i, const State::Part& p) {
        std::vector<CatalogIndex::Entry> entries;
        if (indexed.empty()) {
          entries = i.entries(nullptr);
        } else {
          const std::vector<int> candidates = i.candidates(indexed);
          entries = i.entries(&candidates);
        }
        for (const CatalogIndex::Entry& e : entries) {
          if (!holds_all(e.search_key, words)) continue;
          const int index = p.first + e.number;
          out.push_back({index, e.subordinate, e.kind, e.shadowable && st.shadowed(index)});
        }
      },
      [&](const State::Part& p) {
        for (int k = p.first; k < p.first + p.count; ++k) {
          const Record& r = *st.slots.at(static_cast<size_t>(k));
          if (holds_all(r.search_key, words)) out.push_back({k, r.subordinate, r.kind, st.shadowed(k)});
        }
      });
  return out;
}

std::vector<std::pair<int, std::string>> Catalog::names() const {
  std::vector<std::pair<int, std::string>> out;
  const std::lock_guard lock(state_->mutex);
  State& st = *state_;
  st.each_part(
      out,
      [&](const CatalogIndex& i, const State::Part& p) {
        for (CatalogIndex::Named& n : i.names()) {
          const int index = p.first + n.number;
          if (!(n.shadowable && st.shadowed(index))) out.emplace_back(index, std::move(n.name));
        }
      },
      [&](const State::Part& p) {
        for (int k = p.first; k < p.first + p.count; ++k)
          if (!st.shadowed(k)) out.emplace_back(k, st.slots.at(static_cast<size_t>(k))->name);
      });
  return out;
}

std::vector<Catalog::NameEntry> Catalog::exact_matches(const std::string& key) const {
  std::vector<NameEntry> out;
  const std::lock_guard lock(state_->mutex);
  State& st = *state_;
  st.each_part(
      out,
      [&](const CatalogIndex& i, const State::Part& p) {
        for (const CatalogIndex::Entry& e : i.named(key)) {
          const int index = p.first + e.number;
          out.push_back({index, e.subordinate, e.kind, e.shadowable && st.shadowed(index)});
        }
      },
      [&](const State::Part& p) {
        for (int k = p.first; k < p.first + p.count; ++k) {
          const Record& r = *st.slots.at(static_cast<size_t>(k));
          if (r.search_key == key) out.push_back({k, r.subordinate, r.kind, st.shadowed(k)});
        }
      });
  return out;
}

Catalog Catalog::from_parts(std::vector<fs::path> files, std::vector<std::vector<Constituent>> constituents,
                           std::vector<Record> records) {
  Catalog catalog;
  catalog.state_ = std::make_shared<State>();
  State& st = *catalog.state_;
  catalog.files_ = std::move(files);
  catalog.constituents_ = std::move(constituents);
  // The records as given: their indexes, files and marks kept, ids given
  // where they have none.
  assign_station_ids(records);
  st.shadows_known = true;
  st.parts.emplace_back();
  st.parts.back().count = catalog.count_ = static_cast<int>(records.size());
  st.slots.resize(records.size(), nullptr);
  st.shadowed_by.assign(records.size(), -1);
  for (Record& r : records) {
    Record& kept = st.store.emplace_back(std::move(r));
    if (kept.shadowed_by >= 0) st.shadowed_by.at(static_cast<size_t>(kept.index)) = kept.shadowed_by;
    st.slots.at(static_cast<size_t>(kept.index)) = &kept;
  }
  return catalog;
}

const std::vector<Catalog::Position>& Catalog::positions() const {
  const std::lock_guard lock(state_->mutex);
  State& st = *state_;
  if (st.positions) return *st.positions;
  std::vector<Position> out;
  out.reserve(static_cast<size_t>(count_));
  const auto add = [&](int index, double latitude, double longitude, bool subordinate, Kind kind) {
    if (st.shadowed(index)) return;
    const double lat = latitude * kDegToRad, lon = longitude * kDegToRad;
    out.push_back({std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat), index, subordinate, kind});
  };
  st.each_part(
      out,
      [&](const CatalogIndex& i, const State::Part& p) {
        for (const CatalogIndex::Located& l : i.positions())
          add(p.first + l.number, l.latitude, l.longitude, l.subordinate, l.kind);
      },
      [&](const State::Part& p) {
        for (int k = p.first; k < p.first + p.count; ++k) {
          const Record& r = *st.slots.at(static_cast<size_t>(k));
          if (r.has_position) add(k, r.latitude, r.longitude, r.subordinate, r.kind);
        }
      });
  st.positions = std::move(out);
  return *st.positions;
}

}  // namespace catalog
