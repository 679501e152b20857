// The tidal datums of a report's station: computed from its constants over
// an epoch (at a subordinate station from its reference's highs and lows
// moved by its offsets), kept for the station once computed, and set beside
// the datums its source gives.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report_job.h"
#include "engine/datums.h"

namespace reports {

// The datums of the job's station over the epoch, in the station's own
// units (job.station's, before --metric or --feet) above its own zero.
// Computed once a station and epoch in this process and kept (the same
// constants under the same name find them again). Throws
// std::invalid_argument at a current station or a tide that never turns.
datums::TidalDatums station_datums(const Job& job, datums::Epoch epoch = datums::kNationalEpoch);

// The same in the report's units (after --metric or --feet).
datums::TidalDatums report_datums(const Job& job, datums::Epoch epoch = datums::kNationalEpoch);

// Where a datum's height comes from: the station's source publishes it, a
// database predicted it, or this program computed it.
enum class DatumSource { Published, Database, Computed };
const char* source_name(DatumSource source);

// A datum of the station with its height above the station's zero in the
// station's own units.
struct StationDatum {
  std::string name;
  double height = 0;
  DatumSource source = DatumSource::Published;
  std::optional<datums::Epoch> epoch;  // the epoch of a computed one
};

// The source of the datums the station's details give (a world record of
// TICON's: the database's predictions; else published).
DatumSource given_source(const Job& job);

// The height of the named datum (any letter case): one the station's source
// gives where it has it, else a computed one over the national epoch.
// Nothing when neither names it (or at a current station).
std::optional<StationDatum> find_datum(const Job& job, std::string_view name);

// The station's datums, one entry a name: those its source gives, then the
// computed ones it does not give (computed over the epoch), in the order of
// datums::kNames. A current station has none.
std::vector<StationDatum> datum_list(const Job& job, datums::Epoch epoch = datums::kNationalEpoch);

}  // namespace reports
