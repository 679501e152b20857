// Reading one TCD file with libtcd. libtcd keeps the open database in global
// state and stops the process (an assertion) on some damaged files, so the
// file is read in a child process that hands every record back through a
// pipe: the caller gets plain values, and a damaged file is an error, never
// a crash. The file's header is checked first, so that the common faults (not
// a TCD file at all, a truncated file) get a precise message.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/catalog.h"

namespace catalog {

class TcdReader {
 public:
  // The file's constituent table and records (Record::index and
  // Record::file_record hold the record number within the file, reference
  // the file's own record number, Record::file 0). Throws CatalogError.
  struct Contents {
    std::vector<Constituent> constituents;
    std::vector<Record> records;
  };
  static Contents read(const std::filesystem::path& file);

  // Checks the text header at the start of a TCD file: its "[KEY] = value"
  // lines up to "[END OF ASCII HEADER DATA]", the record count, and a file
  // length no shorter than the header's "[END OF FILE]". Throws CatalogError.
  static void check_header(const std::filesystem::path& file);

  // What the reading child does first: it ends when the process that
  // started it ends (a parent killed while a damaged file is read leaves no
  // reader behind), and it may use at most kChildMemory bytes of address
  // space more than it started with (a header whose counts drive libtcd to
  // allocate without bound fails there instead), without a core file.
  static constexpr unsigned long long kChildMemory = 1ULL << 30;
  static void limit_child(pid_t parent);

  // The most frame data the parent takes from the child.
  static constexpr size_t kMaxFrames = size_t{512} << 20;
};

}  // namespace catalog
