// The index of one catalogue file (TCD or TideBase): its records as read, kept
// in an SQLite file of the cache folder so that a later command reads only
// the records it needs. The index holds each record whole (packed, with a
// checksum), the folded names under an FTS5 trigram index (any substring of
// three or more characters), and in one block each the positions and what
// the catalogue needs to tell which world records a TCD record shadows.
//
// An index is current while the catalogue file keeps the path, size,
// modification and change times, inode and device it had when the index was
// made (a file written in place changes its change time, one put in its
// place its inode); the checksum of the file's bytes at that time is kept in
// the index with them. An index is written whole and renamed into place, so
// that processes making one at once leave one whole copy, and one that is
// damaged, not current or of another format is made anew.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/tcd_reader.h"

namespace catalog {

// An index cannot be read as one (damaged, cut short, of another format).
struct IndexDamaged : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The folder of the indexes: $XDG_CACHE_HOME/korvel, else $HOME/.cache/korvel
// (either only when absolute); empty, for no index, when neither is set or
// when the switch (KORVEL_CATALOG_INDEX) is "off".
std::filesystem::path index_folder(const char* xdg_cache_home, const char* home, const char* index_switch);

// A record packed for an index and back: every field but index, file and
// shadowed_by, and a checksum. Unpacking checks the checksum, the lengths,
// the kind, the constituent numbers against constituents and the
// reference against records. Throws IndexDamaged.
std::string pack_record(const Record& r);
Record unpack_record(std::string_view bytes, size_t constituents, size_t records);

// What a catalogue file is now: the values an index is current for.
struct FileState {
  std::uintmax_t size = 0;
  long long modified_ns = 0, changed_ns = 0;
  ino_t inode = 0;
  dev_t device = 0;
  bool operator==(const FileState&) const = default;
};
std::optional<FileState> file_state(const std::filesystem::path& file);

// Which side of the NOAA-once rule a record stands on: a TCD record with a
// NOAA identifier (it shadows), a world record of NOAA (it may be shadowed),
// or neither; key: the identifier without a current's bin.
struct ShadowKey {
  enum Role { None, Shadows, Shadowed } role = None;
  std::string key;
};
ShadowKey shadow_key(const Record& r);

class CatalogIndex {
 public:
  // The index of the file in the folder when it is current and sound, else
  // null (nothing is thrown).
  static std::unique_ptr<CatalogIndex> open(const std::filesystem::path& file, const std::filesystem::path& folder);
  // Makes the index of the file's contents (read while the file was in
  // state) in the folder, written whole. Returns false, nothing thrown,
  // when it cannot be made (no folder can be made, a read-only folder, the
  // file changed while it was read).
  static bool make(const std::filesystem::path& file, const FileState& state, const TcdReader::Contents& contents,
                   const std::filesystem::path& folder);
  // An index file read as one without asking whether it is current (for
  // the fuzz target): null when it is not a sound one.
  static std::unique_ptr<CatalogIndex> open_unchecked(const std::filesystem::path& index);
  // Where the index of a file is kept.
  static std::filesystem::path path_for(const std::filesystem::path& file, const std::filesystem::path& folder);

  ~CatalogIndex();

  // The file's record count, whether it is a TideBase file, its constituent
  // table.
  int count() const { return count_; }
  bool world() const { return world_; }
  const std::vector<Constituent>& constituents() const { return constituents_; }

  // What follows throws IndexDamaged (an SQLite error of the index included).
  // A record by its number in the file (index and file left 0).
  Record record(int number) const;
  // The numbers of the records whose folded names may hold all the words
  // (each of three characters or more), in order: the trigram index's
  // candidates, a superset of the names that hold them.
  std::vector<int> candidates(const std::vector<std::string>& words) const;
  // A record's folded name, whether subordinate, and its kind: of the
  // numbers given, or of every record when numbers is null.
  struct Entry {
    int number;
    std::string search_key;
    bool subordinate;
    Kind kind;
    bool shadowable;  // a world record of NOAA, which a TCD record may shadow
  };
  std::vector<Entry> entries(const std::vector<int>* numbers) const;
  // The records whose folded name is the key.
  std::vector<Entry> named(const std::string& key) const;
  // The records with a position: number, latitude, longitude, subordinate,
  // kind.
  struct Located {
    int number;
    double latitude, longitude;
    bool subordinate;
    Kind kind;
  };
  std::vector<Located> positions() const;
  // Every record's name, and whether a TCD record may shadow it.
  struct Named {
    int number;
    std::string name;
    bool shadowable;
  };
  std::vector<Named> names() const;
  // The records on either side of the NOAA-once rule.
  struct Shadowing {
    int number;
    ShadowKey key;
    Kind kind;
  };
  std::vector<Shadowing> shadow_keys() const;
  // The record of a stable id in the form ids are compared in (id_key),
  // -1 when none.
  int find_id(const std::string& key) const;

 private:
  struct Handle;
  // Throws IndexDamaged unless every record has its row (sql::Error too).
  void check_count() const;
  std::unique_ptr<Handle> db_;
  int count_ = 0;
  bool world_ = false;
  std::vector<Constituent> constituents_;
  CatalogIndex() = default;
};

}  // namespace catalog
