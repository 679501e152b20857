// The reader of the catalogue's indexes on any file: the input is written as
// an index file and read as one (without the check that it is current, which
// no input could pass). A file that is no sound index must be refused (null)
// or give IndexDamaged on reading; one that reads must give records whose
// constants and references hold together, and blocks of positions and
// shadows naming its records. The seed (fuzz/corpus/catalog_index)
// is the index the program made of the six stations of fuzz/corpus/tidebase.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalog/catalog_index.h"
#include "fuzz/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
  static const fs::path file = fuzzing::scratch_file("fuzz_catalog_index", ".index");
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A packed record alone, against a table of 200 constituents and 100 records.
  try {
    const catalog::Record r = catalog::unpack_record(bytes, 200, 100);
    if (r.reference < -1 || r.reference >= 100) std::abort();
    for (const catalog::Constant& k : r.constants)
      if (k.constituent < 0 || k.constituent >= 200) std::abort();
  } catch (const catalog::IndexDamaged&) {
  }
  {
    std::ofstream out(scratch(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::unique_ptr<catalog::CatalogIndex> index = catalog::CatalogIndex::open_unchecked(scratch());
  if (!index) return 0;
  try {
    const int count = index->count();
    for (int i = 0; i < count && i < 64; ++i) {
      const catalog::Record r = index->record(i);
      if (r.reference < -1 || r.reference >= count) std::abort();
      for (const catalog::Constant& k : r.constants)
        if (k.constituent < 0 || static_cast<size_t>(k.constituent) >= index->constituents().size()) std::abort();
    }
    (void)index->candidates({"bre", "st\""});
    const std::vector<int> numbers = {0, 1, -1, count};
    (void)index->entries(&numbers);
    (void)index->entries(nullptr);
    (void)index->named("brest");
    // The blocks' entries name records of the file, each once, in order.
    int last = -1;
    for (const catalog::CatalogIndex::Located& l : index->positions()) {
      if (l.number <= last || l.number >= count) std::abort();
      last = l.number;
    }
    last = -1;
    for (const catalog::CatalogIndex::Shadowing& s : index->shadow_keys()) {
      if (s.number <= last || s.number >= count) std::abort();
      last = s.number;
    }
    (void)index->names();
    (void)index->find_id("noaa/8443970");
  } catch (const catalog::IndexDamaged&) {
  }
  return 0;
}
