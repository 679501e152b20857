// The reader of observed records (CSV, NOAA's CSV, columns) and, for what it
// accepts, the fit of a few constituents: every input is read or refused
// with a RecordError or an AnalysisError, never anything else.
#include <cstdint>
#include <string_view>

#include "engine/analysis/harmonic_analysis.h"
#include "engine/analysis/record_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  analysis::ReadOptions options;
  options.direction = size % 2 ? analysis::DirectionConvention::To : analysis::DirectionConvention::Unknown;
  options.missing = -999;
  options.largest = 100;
  options.most_lines = 2000;
  try {
    const analysis::ObservedRecord r = analysis::read_record(text, options);
    analysis::check_increasing(r.seconds, r.line);
    analysis::Series s;
    for (double t : r.seconds) s.jd.push_back(2440587.5 + t / 86400);
    s.u = r.u;
    s.v = r.v;
    analysis::Settings settings;
    settings.constituents = {1, 4};  // M2 and K1: a small fit
    settings.threads = 1;
    (void)analysis::analyse(s, settings);
  } catch (const analysis::RecordError&) {
  } catch (const analysis::AnalysisError&) {
  }
  return 0;
}
