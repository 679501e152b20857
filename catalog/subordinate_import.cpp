// A subordinate record as a harmonic station file: its reference's
// constants turned by the program's own subordinate-station arithmetic (the
// new-station command's differences) from the record's offsets, and the
// comparison of that approximation with the offset method over a year.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "catalog/offset_method.h"
#include "catalog/station_import.h"
#include "catalog/text.h"
#include "engine/calendar.h"
#include "engine/evaluation.h"
#include "engine/search.h"
#include "engine/subordinate.h"

namespace catalog {

namespace {

// The year the approximation is compared over, and how far the walks reach.
constexpr int kCheckYear = 2027;
constexpr double kReachDays = 366;
constexpr double kSecondsPerDay = 86400;

// "+H:MM" of a number of minutes, as the new-station command takes it.
std::string time_text(double minutes) {
  const long long m = std::llround(std::fabs(minutes));
  char text[32];
  std::snprintf(text, sizeof text, "%c%lld:%02lld", minutes < 0 ? '-' : '+', m / 60, m % 60);
  return text;
}

// The highs and lows (floods and ebbs) of a station over the year, as
// events on a day count of the station's standard time (seconds).
std::vector<Event> year_events(const Station& station) {
  DATEREC start;
  start.YR = kCheckYear;
  start.MO = 1;
  start.DA = 1;
  start.CAL = "GRG";
  DATETOJD(start);
  const double end = start.JD + 365;
  ExtremeSearch search(station, start, {.end_jd = end, .limit_jd = end + kReachDays, .dsthrs = 0, .threads = 0});
  std::vector<Event> events;
  while (const std::optional<FoundExtreme> found = search.next()) {
    if (found->jd >= end) break;
    events.push_back({found->jd * kSecondsPerDay, found->sign < 0 ? EventKind::High : EventKind::Low, found->hres[1]});
  }
  return events;
}

double mean_of(const std::vector<Event>& events, EventKind kind) {
  double sum = 0;
  int n = 0;
  for (const Event& e : events) {
    if (e.kind != kind) continue;
    sum += e.value;
    ++n;
  }
  return n ? sum / n : 0;
}

const char* outcome_words(SubordinateOutcome o) {
  switch (o) {
    case SubordinateOutcome::ZeroReferenceSpeeds: return "its reference's flood and ebb speeds add up to 0";
    case SubordinateOutcome::ZeroReferenceRange: return "its reference's range is 0";
    case SubordinateOutcome::ZeroTimeDivisor: return "its time offsets cannot be taken into M2 and M4";
    case SubordinateOutcome::ZeroM2Amplitude: return "its reference has no M2";
    case SubordinateOutcome::NoRoomForM4: return "its reference has no room for M4";
    case SubordinateOutcome::TooLarge: return "its offsets make M2 or M4 larger than a station file holds";
    case SubordinateOutcome::Valid: break;
  }
  return "";
}

}  // namespace

Conversion convert_subordinate(const Catalog& catalog, const Record& r, const ImportOptions& options) {
  if (!r.subordinate || r.reference < 0 || !r.offsets)
    throw ImportError(ImportError::Reason::Subordinate,
                      "record " + std::to_string(r.index) + " (" + r.name + ") has no reference station to be made from");
  const Record& ref = catalog.record(r.reference);
  // The reference's constants under the subordinate's name, position and zone.
  Record as_sub = ref;
  as_sub.name = r.name;
  as_sub.latitude = r.latitude;
  as_sub.longitude = r.longitude;
  as_sub.has_position = r.has_position;
  as_sub.time_zone = r.time_zone;
  as_sub.index = r.index;
  as_sub.file = r.file;
  as_sub.file_record = r.file_record;
  as_sub.station_id_context = r.station_id_context;
  as_sub.station_id = r.station_id;
  Conversion out = convert(catalog, as_sub, options);
  const Station reference = out.station;
  const std::vector<Event> ref_events = year_events(reference);

  SubordinateOffsets o = *r.offsets;
  const double scale = (reference.UNITS == "METRIC" && r.level_units == "feet") ? 0.3048 : 1.0;
  o.high_add *= scale;
  o.low_add *= scale;
  SubordinateInput in;
  in.high_time = time_text(o.high_minutes);
  in.low_time = time_text(o.low_minutes);
  const double high = mean_of(ref_events, EventKind::High), low = mean_of(ref_events, EventKind::Low);
  if (reference.KTIDTYP != 0) {
    // Mean maximum flood and ebb speeds of the reference and the subordinate.
    in.ref_flood = high;
    in.ref_ebb = -low;
    in.sub_flood = high * o.high_ratio + o.high_add;
    in.sub_ebb = -(low * o.low_ratio + o.low_add);
    in.azflood = r.flood_direction >= 0 && r.flood_direction < 360 ? r.flood_direction : reference.AZFLOOD;
    in.azebb = r.ebb_direction >= 0 && r.ebb_direction < 360 ? r.ebb_direction : reference.AZEBB;
  } else if (o.ratio()) {
    // Mean range and mean tide level of the subordinate from the reference's.
    in.ratio = true;
    in.ref_range = high - low;
    const double sub_high = high * o.high_ratio + o.high_add, sub_low = low * o.low_ratio + o.low_add;
    in.sub_range = sub_high - sub_low;
    in.mean_level = (sub_high + sub_low) / 2;
  } else {
    in.high_diff = o.high_add;
    in.low_diff = o.low_add;
  }
  Engine e;
  LOADTBL(e);
  ASTROEL(e, 2461406.5);
  CONPREP(e, out.station);
  const SubordinateOutcome outcome = subordinate_constants(out.station, e, in);
  if (outcome != SubordinateOutcome::Valid)
    throw ImportError(ImportError::Reason::Unconvertible,
                      "record " + std::to_string(r.index) + " (" + r.name + "): " + outcome_words(outcome));

  // How far the approximation's extremes are from the offset method's.
  const std::vector<Event> method = offset_events(ref_events, o);
  const std::vector<Event> approx = year_events(out.station);
  std::vector<double> minutes;
  double largest_height = 0;
  for (const Event& m : method) {
    const Event* nearest = nullptr;
    for (const Event& a : approx)
      if (a.kind == m.kind && (!nearest || std::fabs(a.instant - m.instant) < std::fabs(nearest->instant - m.instant)))
        nearest = &a;
    if (!nearest || std::fabs(nearest->instant - m.instant) > 6 * 3600) continue;
    minutes.push_back(std::fabs(nearest->instant - m.instant) / 60);
    largest_height = std::max(largest_height, std::fabs(nearest->value - m.value));
  }
  if (!minutes.empty()) {
    std::sort(minutes.begin(), minutes.end());
    out.approximation = ApproximationCheck{kCheckYear, static_cast<int>(minutes.size()), minutes[minutes.size() / 2],
                                           minutes.back(), largest_height};
  }
  out.remarks.push_back("a subordinate station of " + ref.name + " (record " + std::to_string(ref.index) +
                        "): its constants are the reference's turned by the offsets, an approximation of the "
                        "offset method");
  const std::string kind_note = "SUBORDINATE OF REC " + std::to_string(ref.index) + " BY OFFSETS";
  out.station.STACMNT += "; " + kind_note;
  return out;
}

}  // namespace catalog
