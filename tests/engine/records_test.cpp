// The records of the extreme search, extreme by extreme.
#include <gtest/gtest.h>

#include <vector>

#include "engine/records.h"

namespace {

struct Step {
  double value;
  bool high, low, range;  // the records this extreme sets
  double records_high, records_low, records_range;  // the records after it
};

struct Sequence {
  const char* what;
  double start;  // the value at the start of the search
  std::vector<Step> steps;
};

TEST(ExtremeRecords, EachExtremeSetsTheRecordsItBeats) {
  const Sequence sequences[] = {
      {"a week of tides from a level of 5.0",
       5.0,
       {
           {9.7, true, false, true, 9.7, 99, 4.7},     // the first high; range from the start
           {0.7, false, true, true, 9.7, 0.7, 9.0},    // the first low
           {8.6, false, false, false, 9.7, 0.7, 9.0},  // nothing beaten
           {1.2, false, false, false, 9.7, 0.7, 9.0},
           {10.1, true, false, false, 10.1, 0.7, 9.0},  // a new high, range 8.9 short of 9.0
           {-0.3, false, true, true, 10.1, -0.3, 10.4},
           {-0.3, false, false, false, 10.1, -0.3, 10.4},  // equal to the records: not beaten
           {10.1, false, false, false, 10.1, -0.3, 10.4},
       }},
      {"a search beginning at a low: a new high is taken before a new low",
       5.0,
       {
           {1.0, true, false, true, 1.0, 99, 4.0},
           {9.7, true, false, true, 9.7, 99, 8.7},
           {0.7, false, true, true, 9.7, 0.7, 9.0},
       }},
      {"currents: floods positive, ebbs negative",
       0.0,
       {
           {1.5, true, false, true, 1.5, 99, 1.5},
           {-2.0, false, true, true, 1.5, -2.0, 3.5},
           {1.2, false, false, false, 1.5, -2.0, 3.5},
           {-2.5, false, true, true, 1.5, -2.5, 3.7},
       }},
  };
  for (const Sequence& s : sequences) {
    ExtremeRecords records;
    EXPECT_EQ(records.high, -99.0);
    EXPECT_EQ(records.low, 99.0);
    EXPECT_EQ(records.range, 0.0);
    records.previous = s.start;
    int n = 0;
    for (const Step& step : s.steps) {
      ++n;
      const RecordsSet set = note_extreme(records, step.value);
      EXPECT_EQ(set.high, step.high) << s.what << ", extreme " << n;
      EXPECT_EQ(set.low, step.low) << s.what << ", extreme " << n;
      EXPECT_EQ(set.range, step.range) << s.what << ", extreme " << n;
      EXPECT_DOUBLE_EQ(records.high, step.records_high) << s.what << ", extreme " << n;
      EXPECT_DOUBLE_EQ(records.low, step.records_low) << s.what << ", extreme " << n;
      EXPECT_NEAR(records.range, step.records_range, 1e-12) << s.what << ", extreme " << n;
      EXPECT_EQ(records.previous, step.value) << s.what << ", extreme " << n;
    }
  }
}

}  // namespace
