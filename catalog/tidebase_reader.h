// Reading one TideBase file (SQLite), opened read-only, through prepared
// statements: its constituents, and every station as a catalogue record,
// with this catalogue's extra columns and tables (currents, attribution,
// chart datum, constituents the engine cannot define) where the file has
// them. A file that is not SQLite, or SQLite without the TideBase tables,
// is a CatalogError with a message that says so.
#pragma once
#include <filesystem>

#include "catalog/tcd_reader.h"

namespace catalog {

class TidebaseReader {
 public:
  // As TcdReader::read: the constituent table and the records, numbered
  // within the file. Throws CatalogError.
  static TcdReader::Contents read(const std::filesystem::path& file);
};

// A licence's short name: "cc-by-4.0" is "CC BY 4.0", "cc-by-nc-4.0" "CC
// BY-NC 4.0"; other names as they are.
std::string short_license(std::string_view type);

}  // namespace catalog
