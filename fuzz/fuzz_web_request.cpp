// The web server's own reading of a request target: the path's segments,
// the query's parameters and the reports' parameters checked against their
// limits. Whatever the bytes, a target is read or refused with a status;
// a read one never has a segment that climbs out of a folder, and its
// decoded text is clean UTF-8; a report's parameters give a job within the
// limits or a RequestError, never anything else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "queries/station_lookup.h"
#include "web/reports.h"
#include "web/request.h"
#include "web/serve_command.h"

namespace {

const web::LoadedStation& station() {
  static const web::LoadedStation loaded = [] {
    web::LoadedStation s;
    reports::LoadedStation read = reports::load({"BOSTON.TD4", KORVEL_FUZZ_STATION});
    s.station = std::move(read.station);
    s.details = std::move(read.details);
    s.file = "BOSTON.TD4";
    s.path = KORVEL_FUZZ_STATION;
    return s;
  }();
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const web::ParsedTarget parsed = web::parse_target(text);
  web::parse_listen_address(std::string(text.substr(0, 64)));
  if (!parsed.target) {
    const int s = parsed.error.status;
    if (s != 400 && s != 404 && s != 414) std::abort();
    if (parsed.error.message.empty()) std::abort();
    return 0;
  }
  const web::Target& t = *parsed.target;
  if (text.size() > web::kMaxTargetBytes || t.segments.size() > web::kMaxSegments ||
      t.query.size() > web::kMaxParameters)
    std::abort();
  for (const std::string& segment : t.segments) {
    if (segment.empty() || segment == "." || segment == ".." || segment.find_first_of("/\\") != std::string::npos ||
        !web::clean_utf8(segment))
      std::abort();
    if (web::percent_decode(web::percent_encode(segment), false) != segment) std::abort();
  }
  for (const auto& [name, value] : t.query)
    if (name.empty() || !web::clean_utf8(name) || !web::clean_utf8(value)) std::abort();

  // The reports' parameters, for each report the API gives (nothing is
  // computed here).
  for (const reports::Report report : {reports::Report::HighsLows, reports::Report::Hourly, reports::Report::At,
                                       reports::Report::Events, reports::Report::Plot}) {
    try {
      const reports::Job job = web::report_job(report, station(), t);
      const double days = job.end.JD - job.start.JD + 1;
      if (report == reports::Report::Hourly && days > web::kMaxHourlyDays) std::abort();
      if (report != reports::Report::At && days > web::kMaxHighsLowsDays) std::abort();
      if (report == reports::Report::At && job.count > web::kMaxSeriesValues) std::abort();
    } catch (const web::RequestError& e) {
      if (e.status != 400) std::abort();
    }
  }
  return 0;
}
