// korvel --analyse FILE: the harmonic analysis of an observed record (water
// levels or currents), its constants as a table, CSV or JSON, its residual
// as CSV, and the constants as a station file with its list line.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "engine/analysis/harmonic_analysis.h"
#include "engine/station.h"

namespace CLI {
class Option;
}

namespace analysis_cli {

// What the station file of a fit is made from besides the fit.
struct StationRequest {
  std::string base;                  // file base name
  std::string name;                  // the name line's name
  std::optional<double> latitude;    // the position, when given
  double longitude = 0;
  std::string zone;                  // a zone of the system's database, or empty: UTC
  std::string record;                // the record's file name, for the comments
  std::string units;                 // the record's: m, ft, mm, cm (levels); kn, m/s (currents)
};

// The station of a fit: the mean (at the record's centre when a trend was
// fitted, which the station leaves out), the constants with epochs referred
// to the zone's standard time, a current's along its principal axis (flood
// the axis's direction in [0, 180) degrees counterclockwise from east, ebb
// opposite). remarks gets what the station leaves out. Throws
// cli::UsageError where the station file cannot hold the fit.
Station fitted_station(const analysis::Result& fit, const StationRequest& request, std::vector<std::string>& remarks);

class AnalysisCommand : public cli::CommandSet {
 public:
  void add_options(CLI::App& app) override;
  std::vector<std::string> commands() const override;
  std::string examples() const override;
  bool selected() const override;
  int run(const cli::Shared& shared, std::ostream& out, std::ostream& err) override;

 private:
  CLI::Option* analyse_ = nullptr;
  // Options other commands may have added already, shared with them.
  CLI::Option* as_ = nullptr;
  CLI::Option* tz_ = nullptr;
  CLI::Option* utc_ = nullptr;
  CLI::Option* replace_ = nullptr;
  CLI::Option* latitude_ = nullptr;
  CLI::Option* position_ = nullptr;
  CLI::Option* constituents_option_ = nullptr;
  std::string file_, name_, position_text_, zone_, residuals_, units_, constituents_, missing_;
  std::vector<std::string> infer_;
  double latitude_value_ = 0, rayleigh_ = 1;
  bool direction_to_ = false, direction_from_ = false, no_trend_ = false, robust_ = false;
  CLI::Option* missing_option_ = nullptr;
  CLI::Option* units_option_ = nullptr;
  CLI::Option* residuals_option_ = nullptr;
  CLI::Option* name_option_ = nullptr;
  CLI::Option* zone_option_ = nullptr;
};

}  // namespace analysis_cli
