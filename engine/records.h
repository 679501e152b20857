// The records of the extreme search: the highest high (strongest flood),
// the lowest low (strongest ebb) and the largest range between consecutive
// extremes met so far.
#pragma once

struct ExtremeRecords {
  double high = -99.0;
  double low = 99.0;
  double range = 0.0;
  double previous = 0.0;  // the value of the extreme (or the start) before
};

// Which records an extreme set.
struct RecordsSet {
  bool high = false;
  bool low = false;
  bool range = false;
};

// Takes the next extreme's value: a new high, else a new low, and a new
// range when it differs from the previous extreme by more than the range so
// far. The value becomes the previous one.
RecordsSet note_extreme(ExtremeRecords& records, double value);
