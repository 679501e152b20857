// The catalogue commands of the command line: --find, --near and --import
// over the harmonics database, and the formatting of their results as a
// table, CSV or JSON.
#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/search.h"
#include "catalog/station_import.h"
#include "cli/command_line.h"

namespace CLI {
class Option;
}

namespace cli {

class CatalogCommands : public CommandSet {
 public:
  // hfile_path: the value of the HFILE_PATH variable ("" or null when unset);
  // world: the world catalogue's file, searched after the TCD files without
  // --catalog (none when empty).
  explicit CatalogCommands(const char* hfile_path, std::filesystem::path world = {})
      : hfile_path_(hfile_path), world_database_(std::move(world)) {}
  void add_options(CLI::App& app) override;
  std::vector<std::string> commands() const override { return {"--find", "--near", "--import"}; }
  std::string examples() const override;
  bool selected() const override;
  int run(const Shared& shared, std::ostream& out, std::ostream& err) override;

 private:
  const char* hfile_path_;
  std::filesystem::path world_database_;
  std::vector<std::string> find_words_, import_words_;
  std::string near_;
  std::string as_;
  bool replace_ = false, harmonic_ = false;
  std::string kind_;
  // The command options, to see after parsing which was given.
  CLI::Option *find_option_ = nullptr, *near_option_ = nullptr, *import_option_ = nullptr;
};

// A position "LAT,LON" in decimal degrees, north and east positive, or with
// a hemisphere letter ("42.35N,71.05W"); empty when it is not one.
std::optional<std::pair<double, double>> parse_position(std::string_view text);

// The listings of records (--find) and of nearby records (--near).
std::string records_output(const catalog::Catalog& c, std::span<const int> indexes, Format format);
std::string nearby_output(const catalog::Catalog& c, std::span<const catalog::Nearby> nearby, Format format);
// The report of an import.
std::string import_output(const catalog::Catalog& c, const catalog::Record& record,
                          const catalog::ImportResult& result, Format format);

}  // namespace cli
