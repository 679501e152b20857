// The tidal datums of a report's station: computed from its constants over
// an epoch (at a subordinate station from its reference's highs and lows
// moved by its offsets), kept for the station once computed, and set beside
// the datums its source gives.
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/datums.h"
#include "queries/report_job.h"

namespace reports {

// The datums of the job's station over the epoch, in the station's own
// units (job.station's, before --metric or --feet) above its own zero.
// Computed once a station and epoch in this process and kept (the same
// constants under the same name find them again). Throws
// std::invalid_argument at a current station or a tide that never turns.
datums::TidalDatums station_datums(const Job& job, datums::Epoch epoch = datums::kNationalEpoch);

// The same in the report's units (after --metric or --feet).
datums::TidalDatums report_datums(const Job& job, datums::Epoch epoch = datums::kNationalEpoch);

// The source and epoch of the datums computed over an epoch ("computed",
// "1983-2001").
inline constexpr const char* kComputed = "computed";
std::string epoch_text(datums::Epoch epoch);

// The named datum (any letter case) with its height above the station's
// zero in the station's own units: the one its source gives where it has
// it, else a computed one over the national epoch. Nothing when neither
// names it (or at a current station).
std::optional<catalog::Datum> find_datum(const Job& job, std::string_view name);

// The station's datums, one entry a name: those its source gives, then the
// computed ones it does not give (over the epoch, which the details'
// datums_epoch is to name), in the order of datums::kNames; the ranges left
// out. A current station has none.
std::vector<catalog::Datum> datum_list(const Job& job, datums::Epoch epoch = datums::kNationalEpoch);

// Heights above another datum of the station (MLLW, MSL, LAT, ...): one its
// source gives, else one computed from its constants over 1983-2001 (kept
// for the station once computed); its zero moved by the datum's height (at
// a subordinate station its additions), nothing else. A DatumError names
// the datums there are ("--datum NAME: ...", as the command line tells it).
struct DatumError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
void apply_datum(Job& job, const std::string& name);

}  // namespace reports
