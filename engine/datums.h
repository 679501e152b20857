// The tidal datums of a station computed from its constants over an epoch
// of whole years: from the predicted highs and lows (a high or low each
// time the tide turns; the higher high and the lower low of each tidal day)
// the means of the highs and lows, their ranges and the highest and lowest
// predicted; the mean level from the hourly heights; the spring and neap
// means from the principal semidiurnal constituents. Pure computation.
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/station.h"

namespace datums {

// The datums, in the order every report lists them.
enum class Name { MHHW, MHW, DTL, MTL, MSL, MLW, MLLW, GT, MN, DHQ, DLQ, HAT, LAT, MHWS, MHWN, MLWN, MLWS };
inline constexpr std::size_t kCount = 17;
inline constexpr std::array<std::string_view, kCount> kNames = {
    "MHHW", "MHW", "DTL", "MTL", "MSL", "MLW", "MLLW", "GT", "MN",
    "DHQ",  "DLQ", "HAT", "LAT", "MHWS", "MHWN", "MLWN", "MLWS"};
// Whether a datum is a range (a difference of two levels) rather than a level.
bool is_range(Name name);
// What a datum is, in a few words ("mean higher high water").
std::string_view description(Name name);
// The datum of a short name, in any letter case.
std::optional<Name> name_of(std::string_view text);

// The years an epoch spans, first and last included (1983-2001 is NOAA's
// National Tidal Datum Epoch, 19 years).
struct Epoch {
  int first_year = 1983;
  int last_year = 2001;
  int years() const { return last_year - first_year + 1; }
  // Whether the epoch spans a whole nodal cycle of 18.6 years (19 years or more).
  bool covers_nodal_cycle() const { return years() >= 19; }
};
inline constexpr Epoch kNationalEpoch{1983, 2001};

// One predicted high or low: its instant (a Julian day) and its level.
struct Extreme {
  double jd = 0;
  double level = 0;
  bool high = false;
};

// The length of a tidal day (the lunar day), in hours: twice the period of M2.
inline constexpr double kTidalDayHours = 24.8412024;

// The spring and neap means: the amplitudes of M2 and S2 (each times its
// mean node factor over the epoch) above and below the mean level.
struct SpringNeap {
  double m2 = 0, s2 = 0;
};

// The datums and what they were computed from. Levels are above the
// station's zero, ranges are differences, both in the station's units.
struct TidalDatums {
  Epoch epoch;
  std::array<double, kCount> value{};
  std::size_t highs = 0, lows = 0;  // the epoch's highs and lows
  std::size_t tidal_days = 0;       // the tidal days with a high and a low
  double operator[](Name name) const { return value[static_cast<std::size_t>(name)]; }
  double& operator[](Name name) { return value[static_cast<std::size_t>(name)]; }
};

// The rule the spring and neap means follow, in words for the reports.
inline constexpr std::string_view kSpringNeapRule =
    "MHWS, MHWN, MLWN and MLWS are MSL plus or minus M2 + S2 (springs) and M2 - S2 (neaps), each amplitude "
    "times its mean node factor over the epoch";

// The datums from the extremes of the epoch [start_jd, end_jd) in time
// order, the mean level msl (the mean of the hourly heights) and the spring
// and neap amplitudes: the highs' and lows' means, those of the higher high
// and lower low of each tidal day (kTidalDayHours from start_jd on; a
// tidal day's single high is its higher high), the ranges, the tide levels
// (DTL from the higher high and lower low, MTL from all highs and lows),
// and the highest and lowest extreme. Extremes outside the epoch are left
// out. Throws std::invalid_argument when the epoch holds no high or no low.
TidalDatums datums_of_extremes(std::span<const Extreme> extremes, double start_jd, double end_jd, double msl,
                               SpringNeap spring_neap, Epoch epoch);

// The instants the epoch spans: 0 h of 1 January of its first year to 0 h
// of 1 January after its last (Gregorian dates of the station's own time).
struct EpochSpan {
  double start_jd = 0, end_jd = 0;
};
EpochSpan span_of(Epoch epoch);

// The mean of the station's hourly heights over the epoch, each hour from
// its start, summed in closed form a constituent at a time (the sum of a
// cosine at equal steps), with the engine's node factors and arguments of
// each interval of 30 days the evaluation uses; and the spring and neap
// amplitudes with the mean node factors. A tide station only.
struct MeanLevel {
  double msl = 0;
  SpringNeap spring_neap;
};
MeanLevel mean_level(const Station& station, Epoch epoch);

// The highs and lows of the epoch at a tide station, as the finder finds
// them (the extreme search on threads threads; 0: one per core).
std::vector<Extreme> epoch_extremes(const Station& station, Epoch epoch, unsigned threads);

// The datums of a tide station over the epoch: its extremes, its mean level
// and spring and neap amplitudes, then datums_of_extremes. Throws
// std::invalid_argument for a current station or a tide that never turns.
TidalDatums station_datums(const Station& station, Epoch epoch = kNationalEpoch, unsigned threads = 1);

// The datums of many tide stations, each on one thread, on threads threads
// at once (0: one per core); in the order given. A station whose datums
// cannot be computed gives nothing.
std::vector<std::optional<TidalDatums>> datums_of_stations(std::span<const Station> stations, Epoch epoch,
                                                           unsigned threads = 0);

}  // namespace datums
