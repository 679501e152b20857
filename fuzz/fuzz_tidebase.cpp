// The TideBase reader on any file: the input is written as a file (in the
// file system in memory where there is one) and read as a catalogue. A file
// that is no sound TideBase file must be a CatalogError; one that reads must
// give records whose constants, references and datums hold together, and
// whose reference records convert or are refused with an ImportError.
// The seed (fuzz/corpus/tidebase) is a small file the writer made from six
// stations of the world catalogue, with one year of its tables.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalog/catalog.h"
#include "catalog/search.h"
#include "catalog/station_import.h"
#include "fuzz/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
  static const fs::path file = fuzzing::scratch_file("fuzz_tidebase", ".tidebase");
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(scratch(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  catalog::Catalog c;
  try {
    c = catalog::Catalog::load({scratch()});
  } catch (const catalog::CatalogError&) {
    return 0;
  }
  const int count = static_cast<int>(c.records().size());
  for (const catalog::Record& r : c.records()) {
    if (r.reference < -1 || r.reference >= count) std::abort();
    for (const catalog::Constant& k : r.constants) {
      if (k.constituent < 0 || static_cast<size_t>(k.constituent) >= c.constituents(r).size()) std::abort();
      if (!(k.amplitude > 0)) std::abort();
    }
    if (r.subordinate) continue;
    try {
      (void)catalog::convert(c, r, catalog::ImportOptions{});
    } catch (const catalog::ImportError&) {
    }
  }
  (void)catalog::nearest(c, 48.38, -4.49, 3);
  (void)catalog::find_by_name(c, "brest");
  return 0;
}
