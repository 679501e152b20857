/*
 * Folds each extreme into the running records and reports which it broke; equalling a record
 * breaks none.
 */
#include "engine/records.h"

#include <cmath>

RecordsSet note_extreme(ExtremeRecords& records, double value) {
  RecordsSet set;
  // Taken before previous is overwritten, or the difference would vanish.
  const double candidate = std::fabs(value - records.previous);
  records.previous = value;
  if (value > records.high) {
    records.high = value;
    set.high = true;
  } else if (value < records.low) {
    records.low = value;
    set.low = true;
  }
  if (candidate > records.range) {
    records.range = candidate;
    set.range = true;
  }
  return set;
}
