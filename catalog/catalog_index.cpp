// The index file: an SQLite database made in memory, written whole into the
// cache folder by the safe file replacement, and read through a memory map.
#include "catalog/catalog_index.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "base/places.h"
#include "catalog/packing.h"
#include "catalog/sqlite.h"
#include "catalog/station_id.h"
#include "stationfile/dosfiles.h"

namespace catalog {

namespace fs = std::filesystem;
using sql::Database;
using sql::Statement;

// A field added to these must be added to pack_record and unpack_record
// (and kFormat raised); their sizes change with any field.
static_assert(sizeof(Record) == 808, "Record changed: pack and unpack its new fields, raise kFormat");
// With the 32-byte strings of libstdc++ on a 64-bit system this is 32 + 8 + 32 bytes, so another
// standard library may need another number here with no field changed.
static_assert(sizeof(Datum) == 72, "Datum changed: pack and unpack its new fields, raise kFormat");
// Two doubles (16), two optional doubles with their flags padded to 16 bytes each (32) and four
// doubles (32) make the 80.
static_assert(sizeof(SubordinateOffsets) == 80, "SubordinateOffsets changed: pack and unpack it, raise kFormat");

namespace {

// The layout of the index files; an index of another is made anew.
constexpr int kFormat = 6;

// The short columns that listings and searches read stand apart from the packed record in
// record_data, so that a scan of records does not pass over the blobs. The names table has no
// content of its own: it can give back only rowids, which are record numbers. A change here, as in
// pack_record, needs kFormat raised, since open_unchecked refuses an index by that number alone.
constexpr const char* kSchema = R"sql(
CREATE TABLE meta (key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE constituents (number INTEGER PRIMARY KEY, name TEXT NOT NULL, speed REAL);
CREATE TABLE records (
  number      INTEGER PRIMARY KEY,
  name        TEXT NOT NULL,
  search_key  TEXT NOT NULL,
  subordinate INTEGER NOT NULL,
  kind        INTEGER NOT NULL,
  id_key      TEXT NOT NULL,
  shadow_role INTEGER NOT NULL
);
CREATE INDEX records_by_key ON records (search_key);
CREATE INDEX records_by_id ON records (id_key);
CREATE TABLE record_data (number INTEGER PRIMARY KEY, data BLOB NOT NULL);
CREATE TABLE blocks (name TEXT PRIMARY KEY, data BLOB NOT NULL);
CREATE VIRTUAL TABLE names USING fts5 (key, content = '', tokenize = 'trigram');
)sql";

// zlib takes its lengths as uInt, 32 bits wide, so longer input is fed in pieces of at most 1 GiB:
// 2.5 GiB goes in as 1, 1 and 0.5. The running crc passes from piece to piece, and the result is
// that of one call over everything.
uint32_t checksum(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!bytes.empty()) {
    const uInt n = static_cast<uInt>(std::min<size_t>(bytes.size(), 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), n);
    bytes.remove_prefix(n);
  }
  return static_cast<uint32_t>(crc);
}

// Packed bytes with their checksum after them, and back: the bytes without
// it, once it is checked. Throws IndexDamaged.
std::string sealed(const Packer& p) {
  // The sum goes through a Packer of its own so that it is written in the form in which unsealed
  // reads it back with Unpacker.
  Packer sum;
  sum.u32(checksum(p.bytes()));
  return p.bytes() + sum.bytes();
}
std::string_view unsealed(std::string_view bytes, const char* what) {
  // The last four bytes are the checksum; anything shorter cannot hold one, and the subtraction
  // below would wrap around.
  if (bytes.size() < 4) throw IndexDamaged(std::string(what) + " cut short");
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  if (Unpacker(bytes.substr(body.size())).u32() != checksum(body))
    throw IndexDamaged(std::string(what) + "'s checksum differs");
  // The view points into the caller's bytes, so it is good only as long as they are.
  return body;
}

// The checksum of a file's bytes; none when it cannot be read.
std::optional<uint32_t> file_checksum(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  uLong crc = crc32(0L, Z_NULL, 0);
  std::string buffer(1 << 20, '\0');
  // A read that meets the end sets the stream's fail state but still reports by gcount what it
  // got, so the last, partial piece is summed before the loop ends: 2.5 MiB takes three reads of
  // 1, 1 and 0.5 MiB. A file of exactly 1 MiB takes a second read of 0 bytes, which leaves the crc
  // as it was.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(in.gcount()));
  }
  // The loop also ends on a read error; only the end of the file means that the sum covers all of
  // it.
  if (!in.eof()) return std::nullopt;
  return static_cast<uint32_t>(crc);
}

// Accepts 0 to 3 and throws for the rest, which keeps a stored number from becoming a Kind without
// a name. The test leans on Unknown being the last enumerator, and the numbers are stored in index
// files, so reordering Kind needs kFormat raised.
Kind kind_from(long long v) {
  if (v < 0 || v > static_cast<long long>(Kind::Unknown)) throw IndexDamaged("unknown kind");
  return static_cast<Kind>(v);
}

// Normalised by its text alone: "/a/../b.tcd" becomes "/b.tcd", and symbolic links are not
// followed. path_for, make and open must all use this same form, or an index would not be found or
// would not be taken for its file's.
std::string absolute_path(const fs::path& file) {
  std::error_code ec;
  const fs::path a = fs::absolute(file, ec);
  return (ec ? file : a).lexically_normal().string();
}

// A value of the meta table as text; empty when missing.
std::string meta(const Database& db, const char* key) {
  Statement q(db, "SELECT value FROM meta WHERE key = ?");
  q.bind(1, key);
  // A missing key reads as empty text, which equals none of the numbers and paths it is compared
  // with, so such an index counts as not current.
  return q.step() ? q.text(0) : std::string();
}

// The order must be that of kStateKeys below, since make and open pair the two lists by position.
std::vector<std::string> state_texts(const FileState& s) {
  return {std::to_string(s.size), std::to_string(s.modified_ns), std::to_string(s.changed_ns),
          std::to_string(s.inode), std::to_string(s.device)};
}
constexpr const char* kStateKeys[] = {"size", "modified_ns", "changed_ns", "inode", "device"};

// A word for FTS5's query language: in double quotes, its own doubled.
std::string fts_phrase(std::string_view word) {
  // A word ab"c becomes "ab""c" with the outer quotes. Inside quotes FTS5 sees no operators, so a
  // word such as OR or one with a hyphen is searched for as text.
  std::string out = "\"";
  for (char c : word) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The columns of an Entry, and its rows.
constexpr const char* kEntryColumns = "number, search_key, subordinate, kind, shadow_role";
// Reads the columns by position, in the order of kEntryColumns, and adds to what out already
// holds. An unknown kind throws IndexDamaged.
void take_entries(Statement& q, std::vector<CatalogIndex::Entry>& out) {
  while (q.step())
    out.push_back({static_cast<int>(q.integer(0)), q.text(1), q.integer(2) != 0, kind_from(q.integer(3)),
                   q.integer(4) == ShadowKey::Shadowed});
}

// Rows of every record in order: each number the one after the last, all of
// the file's count there.
template <typename Row>
void check_every_record(const std::vector<Row>& rows, int count) {
  // The count alone would miss a wrong number, and the numbers alone a lost tail. With a count of
  // 3, rows 0, 1 fail here, and rows 0, 1, 3 fail below at k = 2.
  if (rows.size() != static_cast<size_t>(count)) throw IndexDamaged("records missing");
  for (size_t k = 0; k < rows.size(); ++k)
    if (rows[k].number != static_cast<int>(k)) throw IndexDamaged("records missing");
}

}  // namespace

// The order of the members matters: they are destroyed in reverse, so the prepared statement goes
// before the database it belongs to.
struct CatalogIndex::Handle {
  Database db;
  std::unique_ptr<Statement> record;  // prepared once: a command may read thousands
};

// Defined here because Handle is complete only in this file, and destroying the pointer to it
// needs the complete type.
CatalogIndex::~CatalogIndex() = default;

// An empty path means that no index is to be used. Only a value starting with a slash counts: a
// relative XDG_CACHE_HOME is passed over and HOME tried instead. The switch is compared exactly,
// so "OFF" does not turn the index off.
fs::path index_folder(const char* xdg_cache_home, const char* home, const char* index_switch) {
  if (index_switch && std::string_view(index_switch) == "off") return {};
  if (xdg_cache_home && *xdg_cache_home == '/') return fs::path(xdg_cache_home) / "korvel";
  if (home && *home == '/') return fs::path(home) / ".cache" / "korvel";
  return {};
}

// The order of the writes is the format: unpack_record reads the fields back in the same order,
// with nothing between them to tell them apart. The fields index, file, file_record and
// shadowed_by are not stored, as they depend on the catalogue or on the row's number.
std::string pack_record(const Record& r) {
  Packer p;
  const SubordinateOffsets o = r.offsets.value_or(SubordinateOffsets{});
  // One bit for each yes or no: a subordinate record with a position, commercial use allowed and
  // offsets without slacks has 1 + 2 + 4 + 8 = 15; a slack before flood makes it 31.
  p.u32((r.subordinate ? 1u : 0u) | (r.has_position ? 2u : 0u) | (r.commercial_use ? 4u : 0u) |
        (r.offsets ? 8u : 0u) | (o.slack_flood_minutes ? 16u : 0u) | (o.slack_ebb_minutes ? 32u : 0u));
  p.text(r.name);
  p.i32(r.reference);
  p.f64(r.latitude);
  p.f64(r.longitude);
  p.text(r.level_units);
  p.i32(static_cast<int32_t>(r.kind));
  for (const std::string* t : {&r.id, &r.time_zone, &r.source, &r.restriction, &r.legalese, &r.station_id_context,
                               &r.station_id, &r.search_key, &r.source_key, &r.world_id, &r.country_code, &r.region, &r.license, &r.license_url,
                               &r.attribution, &r.chart_datum})
    p.text(*t);
  p.f64(r.datum_offset);
  p.i32(r.zone_offset);
  p.i32(r.flood_direction);
  p.i32(r.ebb_direction);
  p.u32(static_cast<uint32_t>(r.constants.size()));
  for (const Constant& c : r.constants) {
    p.u32(static_cast<uint32_t>(c.constituent));
    p.f64(c.amplitude);
    p.f64(c.epoch);
  }
  p.u32(static_cast<uint32_t>(r.datums.size()));
  for (const Datum& d : r.datums) {
    p.text(d.name);
    p.f64(d.height);
    p.text(d.source);
  }
  // Eight numbers are written even for a record without offsets, so the layout stays the same; the
  // flags, not the values, tell unpack_record which of them were given. A slack offset of 0
  // minutes thus stays distinct from none.
  for (double v : {o.high_minutes, o.low_minutes, o.slack_flood_minutes.value_or(0), o.slack_ebb_minutes.value_or(0),
                   o.high_ratio, o.low_ratio, o.high_add, o.low_add})
    p.f64(v);
  return sealed(p);
}

// Takes the sizes of the file's constituent table and record list because a matching checksum
// shows only that the bytes are as written, not that the numbers in them fit this index. Failures
// of either sort come out as IndexDamaged.
Record unpack_record(std::string_view bytes, size_t constituents, size_t records) {
  const std::string_view body = unsealed(bytes, "a record");
  try {
    Unpacker in(body);
    Record r;
    const uint32_t flags = in.u32();
    r.subordinate = flags & 1u;
    r.has_position = flags & 2u;
    r.commercial_use = flags & 4u;
    r.name = in.text();
    r.reference = in.i32();
    // The bound is this file's own count, so the reference is a record number within the file
    // here, with -1 for none.
    if (r.reference < -1 || (r.reference >= 0 && static_cast<size_t>(r.reference) >= records))
      throw IndexDamaged("a reference beyond the records");
    r.latitude = in.f64();
    r.longitude = in.f64();
    r.level_units = in.text();
    r.kind = kind_from(in.i32());
    for (std::string* t : {&r.id, &r.time_zone, &r.source, &r.restriction, &r.legalese, &r.station_id_context,
                           &r.station_id, &r.search_key, &r.source_key, &r.world_id, &r.country_code, &r.region, &r.license, &r.license_url,
                           &r.attribution, &r.chart_datum})
      *t = in.text();
    r.datum_offset = in.f64();
    r.zone_offset = in.i32();
    r.flood_direction = in.i32();
    r.ebb_direction = in.i32();
    const uint32_t n = in.u32();
    // Each constant takes more than one byte, so a true count stays below the body's size. The
    // test keeps a wrong count from asking resize for a huge block of memory; the datum count is
    // held to the same bound.
    if (n > body.size()) throw IndexDamaged("a constant count beyond the record");
    r.constants.resize(n);
    for (Constant& c : r.constants) {
      const uint32_t number = in.u32();
      if (number >= constituents) throw IndexDamaged("a constituent beyond the table");
      c.constituent = static_cast<int>(number);
      c.amplitude = in.f64();
      c.epoch = in.f64();
    }
    const uint32_t datums = in.u32();
    if (datums > body.size()) throw IndexDamaged("a datum count beyond the record");
    r.datums.resize(datums);
    for (Datum& d : r.datums) {
      d.name = in.text();
      d.height = in.f64();
      d.source = in.text();
    }
    SubordinateOffsets o;
    o.high_minutes = in.f64();
    o.low_minutes = in.f64();
    const double slack_flood = in.f64(), slack_ebb = in.f64();
    if (flags & 16u) o.slack_flood_minutes = slack_flood;
    if (flags & 32u) o.slack_ebb_minutes = slack_ebb;
    o.high_ratio = in.f64();
    o.low_ratio = in.f64();
    o.high_add = in.f64();
    o.low_add = in.f64();
    if (flags & 8u) r.offsets = o;
    // Bytes left over mean that the writer and the reader disagree on the fields, even though the
    // checksum matched.
    if (!in.at_end()) throw IndexDamaged("a record longer than its fields");
    return r;
  } catch (const std::length_error&) {
    // Reading past the end of the body shows as length_error; callers are to see a single kind of
    // error for a damaged index.
    throw IndexDamaged("a record cut short");
  }
}

std::optional<FileState> file_state(const fs::path& file) {
  struct stat st {};
  // stat follows symbolic links, so the state is that of the file a link leads to. Folders,
  // devices and missing files give none.
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  FileState s;
  s.size = static_cast<std::uintmax_t>(st.st_size);
  // Seconds and nanoseconds become one number: 12 s and 5 ns give 12000000005. The change time is
  // kept as well because a program can set the modification time back, and inode and device tell a
  // file put in place of another.
  s.modified_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.changed_ns = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  s.inode = st.st_ino;
  s.device = st.st_dev;
  return s;
}

ShadowKey shadow_key(const Record& r) {
  // A NOAA identifier without the depth of a current's bin: "ACT1616_1" in
  // the TCD files, "ACT1616@11" in the world catalogue.
  const auto station = [](std::string_view id) { return std::string(id.substr(0, id.find_first_of("_@"))); };
  // The TCD side of the pair: its record does the shadowing, and the one from "noaa" is shadowed
  // when the keys are equal. An identifier without "_" or "@" is kept whole, since find_first_of
  // then gives npos.
  if (r.source_key == "tcd" && (r.station_id_context == "NOS" || r.station_id_context == "NOAA") &&
      !r.station_id.empty())
    return {ShadowKey::Shadows, station(r.station_id)};
  if (r.source_key == "noaa") return {ShadowKey::Shadowed, station(r.station_id)};
  return {};
}

fs::path CatalogIndex::path_for(const fs::path& file, const fs::path& folder) {
  // The file's name for people, and the checksum of its whole path so that
  // files of one name in different folders have indexes of their own.
  const std::string path = absolute_path(file);
  // Eight hexadecimal digits, padded with zeros, and the terminating null.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", checksum(path));
  return folder / (file.filename().string() + "." + hex + ".index");
}

// Gives null, not an exception, for an index that is missing, unreadable or not of the file as it
// is now. Only the file's state is compared; its contents are not read, which keeps opening quick.
std::unique_ptr<CatalogIndex> CatalogIndex::open(const fs::path& file, const fs::path& folder) {
  const std::optional<FileState> state = file_state(file);
  if (!state) return nullptr;
  std::unique_ptr<CatalogIndex> index = open_unchecked(path_for(file, folder));
  if (!index) return nullptr;
  try {
    const Database& db = index->db_->db;
    // The name of the index holds just a checksum of the path, which two paths can share; the full
    // path settles whose index it is.
    if (meta(db, "file") != absolute_path(file)) return nullptr;
    const std::vector<std::string> now = state_texts(*state);
    for (size_t i = 0; i < now.size(); ++i)
      if (meta(db, kStateKeys[i]) != now[i]) return nullptr;
  } catch (const sql::Error&) {
    return nullptr;
  }
  return index;
}

// Checks the format and the tables' outline, but not that the index belongs to the present state
// of a data file; open adds that.
std::unique_ptr<CatalogIndex> CatalogIndex::open_unchecked(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || !sql::length_problem(path).empty()) return nullptr;
  try {
    std::unique_ptr<CatalogIndex> index(new CatalogIndex());
    index->db_ = std::make_unique<Handle>(Handle{Database(path, Database::Mode::Immutable), nullptr});
    const Database& db = index->db_->db;
    // Up to 256 MiB of the index is read through the memory map; SQLite reads what lies beyond it
    // in the ordinary way.
    index->db_->db.execute("PRAGMA mmap_size = 268435456");
    if (meta(db, "format") != std::to_string(kFormat)) return nullptr;
    index->world_ = meta(db, "world") == "1";
    // The last record's number (a step down the table, where counting the
    // rows would read all of it): that every number before it is there is
    // checked where the records are read, and before a search answers that
    // none is found.
    Statement n(db, "SELECT coalesce(max(number), -1) + 1 FROM records");
    // Records 0 to 4 give 4 + 1 = 5, an empty table -1 + 1 = 0. Comparing with the number make
    // wrote down finds a lost tail, though not a gap in the middle.
    if (!n.step() || n.integer(0) > std::numeric_limits<int>::max() || std::to_string(n.integer(0)) != meta(db, "records"))
      return nullptr;
    index->count_ = static_cast<int>(n.integer(0));
    Statement c(db, "SELECT number, name, speed FROM constituents ORDER BY number");
    while (c.step()) {
      // A constant names its constituent by position in this vector, so a gap in the numbers would
      // shift every later name and speed.
      if (c.integer(0) != static_cast<long long>(index->constituents_.size())) return nullptr;
      index->constituents_.push_back(
          {c.text(1), c.is_null(2) ? std::numeric_limits<double>::quiet_NaN() : c.real(2)});
    }
    return index;
  } catch (const sql::Error&) {
    return nullptr;
  }
}

bool CatalogIndex::make(const fs::path& file, const FileState& state, const TcdReader::Contents& contents,
                        const fs::path& folder) {
  try {
    // The file as it was read: its checksum, and its state unchanged since.
    const std::optional<uint32_t> sum = file_checksum(file);
    // The state must have been taken before the contents were read: if it still holds after the
    // checksum, then contents, checksum and state all belong to the same file.
    if (!sum || file_state(file) != state) return false;
    // Built in memory and written out at the end, so a failure midway leaves no half-made index in
    // the folder.
    Database db(":memory:", Database::Mode::Create);
    db.execute(kSchema);
    db.execute("BEGIN");
    {
      Statement m(db, "INSERT INTO meta (key, value) VALUES (?, ?)");
      const std::vector<std::string> now = state_texts(state);
      for (size_t i = 0; i < now.size(); ++i) m.bind(1, kStateKeys[i]).bind(2, now[i]).run();
      m.bind(1, "format").bind(2, std::to_string(kFormat)).run();
      m.bind(1, "file").bind(2, absolute_path(file)).run();
      m.bind(1, "checksum").bind(2, std::to_string(*sum)).run();
      m.bind(1, "records").bind(2, std::to_string(contents.records.size())).run();
      m.bind(1, "world").bind(2, is_tidebase_file(file) ? "1" : "0").run();
    }
    {
      Statement c(db, "INSERT INTO constituents (number, name, speed) VALUES (?, ?, ?)");
      for (size_t i = 0; i < contents.constituents.size(); ++i) {
        const double speed = contents.constituents[i].speed;
        c.bind(1, static_cast<long long>(i)).bind(2, contents.constituents[i].name);
        // SQLite has no NaN and stores it as NULL, so only a finite speed is bound; open_unchecked
        // turns a NULL speed into NaN.
        if (std::isfinite(speed)) c.bind(3, speed);
        c.run();
      }
    }
    {
      Statement r(db, "INSERT INTO records (number, search_key, subordinate, kind, id_key, shadow_role, name) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?)");
      Statement d(db, "INSERT INTO record_data (number, data) VALUES (?, ?)");
      Statement n(db, "INSERT INTO names (rowid, key) VALUES (?, ?)");
      // The positions and the records on either side of the NOAA-once rule,
      // which --near and every world record ask for whole: one block each,
      // read in one step instead of thousands of rows.
      Packer positions, shadows;
      // Each block starts with its number of entries, so they are counted in a pass of their own
      // before the first is packed. Both passes must use the same conditions, or read_block would
      // find the block too long or cut short.
      uint32_t located = 0, shadowing = 0;
      for (const Record& rec : contents.records) {
        if (rec.has_position) ++located;
        if (shadow_key(rec).role != ShadowKey::None) ++shadowing;
      }
      positions.u32(located);
      shadows.u32(shadowing);
      for (const Record& rec : contents.records) {
        const ShadowKey shadow = shadow_key(rec);
        const std::string data = pack_record(rec);
        // file_record is the key in all the tables and blocks. The readers require it to run from
        // 0 without gaps and, in the blocks, to rise, so the records must come in that order.
        r.bind(1, rec.file_record).bind(2, rec.search_key).bind(3, rec.subordinate ? 1 : 0);
        r.bind(4, static_cast<int>(rec.kind));
        r.bind(5, id_key(rec.id));
        r.bind(6, static_cast<int>(shadow.role));
        r.bind(7, rec.name);
        r.run();
        d.bind(1, rec.file_record).bind_blob(2, data).run();
        if (rec.has_position) {
          positions.u32(static_cast<uint32_t>(rec.file_record));
          positions.f64(rec.latitude);
          positions.f64(rec.longitude);
          // Bit 0 is subordinate and the kind starts at bit 1: a subordinate Current gives 1 + 2 =
          // 3, and positions gets the kind back as 3 >> 1 = 1.
          positions.u32((rec.subordinate ? 1u : 0u) | static_cast<uint32_t>(rec.kind) << 1);
        }
        if (shadow.role != ShadowKey::None) {
          shadows.u32(static_cast<uint32_t>(rec.file_record));
          shadows.u32(static_cast<uint32_t>(shadow.role));
          shadows.u32(static_cast<uint32_t>(rec.kind));
          shadows.text(shadow.key);
        }
        n.bind(1, rec.file_record).bind(2, rec.search_key).run();
      }
      Statement b(db, "INSERT INTO blocks (name, data) VALUES (?, ?)");
      b.bind(1, "positions").bind_blob(2, sealed(positions)).run();
      b.bind(1, "shadows").bind_blob(2, sealed(shadows)).run();
    }
    db.execute("COMMIT");
    // Merges the pieces of the full-text index into one, which makes searches faster; it pays off
    // because the index is not written to again.
    db.execute("INSERT INTO names (names) VALUES ('optimize')");
    const std::string bytes = db.serialize();
    std::error_code ec;
    fs::create_directories(folder, ec);
    sf::replace_file(path_for(file, folder), bytes, kPlaceCatalogIndex);
    return true;
  } catch (const std::exception&) {
    // An index is only an aid to speed, so a failure at any step is reported as false and the
    // caller can go on with the file read whole.
    return false;
  }
}

// Finds the gaps that open_unchecked lets through: with row 2 of 5 lost, the highest number is
// still 4, but only 4 rows are counted. It reads the whole table, so it is called just where a
// search would answer that nothing was found.
void CatalogIndex::check_count() const {
  Statement q(db_->db, "SELECT count(*) FROM records");
  if (!q.step() || q.integer(0) != count_) throw IndexDamaged("records missing");
}

// Though const, it steps a statement shared by all calls on this index, so two threads must not be
// in it at once.
Record CatalogIndex::record(int number) const {
  try {
    if (!db_->record) db_->record = std::make_unique<Statement>(db_->db, "SELECT data FROM record_data WHERE number = ?");
    Statement& q = *db_->record;
    // An exception in an earlier call may have left the statement in the middle of a row, so it is
    // reset before use as well as after.
    q.reset();
    q.bind(1, number);
    if (!q.step()) throw IndexDamaged("record " + std::to_string(number) + " missing");
    // The view is into the statement's current row, so the record must be unpacked before the
    // reset below.
    Record r = unpack_record(q.blob_view(0), constituents_.size(), static_cast<size_t>(count_));
    q.reset();
    r.file_record = number;
    return r;
  } catch (const sql::Error& e) {
    throw IndexDamaged(e.what());
  }
}

// The quoted words are joined by spaces, which FTS5 reads as "and": cape and cod give "cape"
// "cod", in any order in the name. The trigram index finds parts of words too, but a word of fewer
// than three characters matches no row.
std::vector<int> CatalogIndex::candidates(const std::vector<std::string>& words) const {
  std::string query;
  for (const std::string& w : words) query += (query.empty() ? "" : " ") + fts_phrase(w);
  std::vector<int> out;
  try {
    Statement q(db_->db, "SELECT rowid FROM names WHERE names MATCH ? ORDER BY rowid");
    q.bind(1, query);
    while (q.step()) out.push_back(static_cast<int>(q.integer(0)));
  } catch (const sql::Error& e) {
    throw IndexDamaged(e.what());
  }
  return out;
}

// Without a list it gives every record and insists on all of them; with one, the rows in the order
// of the list, a number given twice appearing twice.
std::vector<CatalogIndex::Entry> CatalogIndex::entries(const std::vector<int>* numbers) const {
  std::vector<Entry> out;
  try {
    if (!numbers) {
      Statement q(db_->db, "SELECT " + std::string(kEntryColumns) + " FROM records ORDER BY number");
      take_entries(q, out);
      check_every_record(out, count_);
      return out;
    }
    Statement q(db_->db, "SELECT " + std::string(kEntryColumns) + " FROM records WHERE number = ?");
    for (int n : *numbers) {
      const size_t before = out.size();
      q.bind(1, n);
      take_entries(q, out);
      q.reset();
      // A number outside the file's range just adds nothing, while one within it must have a row.
      if (n >= 0 && n < count_ && out.size() == before) throw IndexDamaged("record " + std::to_string(n) + " missing");
    }
  } catch (const sql::Error& e) {
    throw IndexDamaged(e.what());
  }
  return out;
}

// Compares whole keys, so the key must be folded as search_key was. An empty answer is given only
// after check_count.
std::vector<CatalogIndex::Entry> CatalogIndex::named(const std::string& key) const {
  std::vector<Entry> out;
  try {
    Statement q(db_->db, "SELECT " + std::string(kEntryColumns) + " FROM records WHERE search_key = ? ORDER BY number");
    q.bind(1, key);
    take_entries(q, out);
    if (out.empty()) check_count();
  } catch (const sql::Error& e) {
    throw IndexDamaged(e.what());
  }
  return out;
}

namespace {
// A block of an index of a file of count records, its checksum checked: a
// number of entries, then the entries, each read by entry(unpacker) into
// out, which returns its record number; the numbers rise and stay below
// count.
template <typename Out, typename Entry>
void read_block(const Database& db, int count, const char* name, Out& out, Entry entry) {
  try {
    Statement q(db, "SELECT data FROM blocks WHERE name = ?");
    q.bind(1, name);
    if (!q.step()) throw IndexDamaged(std::string("no block of ") + name);
    Unpacker in(unsealed(q.blob_view(0), name));
    const uint32_t n = in.u32();
    // Checked before reserve, so that a wrong count cannot ask for more room than the records
    // could need.
    if (n > static_cast<uint32_t>(count)) throw IndexDamaged(std::string("more ") + name + " than records");
    out.reserve(n);
    long long last = -1;
    for (uint32_t k = 0; k < n; ++k) {
      const long long number = entry(in);
      // Starting from -1 lets record 0 through; after that a repeated or smaller number throws. A
      // stored number too large for int turns negative in the entry readers and is refused here
      // too.
      if (number <= last || number >= count) throw IndexDamaged(std::string(name) + " out of order or beyond the records");
      last = number;
    }
    if (!in.at_end()) throw IndexDamaged(std::string(name) + " longer than its entries");
  } catch (const std::length_error&) {
    throw IndexDamaged(std::string(name) + " cut short");
  } catch (const sql::Error& e) {
    throw IndexDamaged(e.what());
  }
}
}  // namespace

std::vector<CatalogIndex::Located> CatalogIndex::positions() const {
  std::vector<Located> out;
  read_block(db_->db, count_, "positions", out, [&](Unpacker& in) {
    Located l{};
    l.number = static_cast<int>(in.u32());
    l.latitude = in.f64();
    l.longitude = in.f64();
    const uint32_t flags = in.u32();
    l.subordinate = flags & 1u;
    l.kind = kind_from(flags >> 1);
    out.push_back(l);
    return l.number;
  });
  return out;
}

std::vector<CatalogIndex::Named> CatalogIndex::names() const {
  std::vector<Named> out;
  out.reserve(static_cast<size_t>(count_));
  try {
    Statement q(db_->db, "SELECT number, name, shadow_role FROM records ORDER BY number");
    while (q.step()) out.push_back({static_cast<int>(q.integer(0)), q.text(1), q.integer(2) == ShadowKey::Shadowed});
    check_every_record(out, count_);
  } catch (const sql::Error& e) {
    throw IndexDamaged(e.what());
  }
  return out;
}

std::vector<CatalogIndex::Shadowing> CatalogIndex::shadow_keys() const {
  std::vector<Shadowing> out;
  read_block(db_->db, count_, "shadows", out, [&](Unpacker& in) {
    Shadowing s{};
    s.number = static_cast<int>(in.u32());
    const uint32_t role = in.u32();
    // make leaves out records whose role is None, so just the two others may stand in this block.
    if (role != ShadowKey::Shadows && role != ShadowKey::Shadowed) throw IndexDamaged("unknown shadow role");
    s.key.role = static_cast<ShadowKey::Role>(role);
    s.kind = kind_from(in.u32());
    s.key.key = in.text();
    out.push_back(std::move(s));
    return out.back().number;
  });
  return out;
}

// The key must have been through id_key, as the column was. When several records share one, the
// lowest number is given.
int CatalogIndex::find_id(const std::string& key) const {
  try {
    Statement q(db_->db, "SELECT number FROM records WHERE id_key = ? ORDER BY number LIMIT 1");
    q.bind(1, key);
    if (q.step()) return static_cast<int>(q.integer(0));
    check_count();
    return -1;
  } catch (const sql::Error& e) {
    throw IndexDamaged(e.what());
  }
}

}  // namespace catalog
