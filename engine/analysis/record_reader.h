// The reader of an observed record: the text of a CSV file with a header
// (a time column and a value column, u and v, or speed and direction), the
// CSV of NOAA's data service ("Date Time, Water Level, ..."), or whitespace
// separated columns. A pure parser: the text in, the samples out.
#pragma once
#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

// The convention of a direction column: where the current goes, or where
// it comes from.
enum class DirectionConvention { Unknown, To, From };

struct ReadOptions {
  DirectionConvention direction = DirectionConvention::Unknown;
  std::optional<double> missing;  // a value that marks a gap
  // Values whose size is beyond this are no tide (the record's units).
  double largest = std::numeric_limits<double>::infinity();
  std::size_t longest_line = 4096;     // characters
  std::size_t most_lines = 5'000'000;  // lines of the text
};

// The samples in the order of the text. A time with an offset ("Z",
// "+05:30") is an instant, seconds since 1970-01-01 00:00 UTC; one without is
// the clock's reading, the same count of the civil time, and naive is set
// for it. A current has v beside u (east and north).
struct ObservedRecord {
  std::string form;  // "csv", "noaa" or "columns"
  bool current = false;
  std::vector<double> seconds;
  std::vector<char> naive;
  std::vector<double> u, v;
  std::vector<int> line;  // of each sample, from 1
  int gaps = 0;           // empty, NaN or missing-marker values left out
  std::vector<std::string> columns;  // the headings of the columns used
};

// A record the reader refuses: the line (0 for the whole text) and why.
struct RecordError : std::runtime_error {
  RecordError(int line_number, const std::string& message)
      : std::runtime_error(line_number > 0 ? "line " + std::to_string(line_number) + ": " + message : message),
        line(line_number) {}
  int line;
};

// Reads the text. Throws RecordError.
ObservedRecord read_record(std::string_view text, const ReadOptions& options);

// The instant of a time as ISO 8601 writes it: YYYY-MM-DD, T or a blank,
// hh:mm[:ss[.fff]], and an offset (Z, +hh:mm, +hhmm, +hh) or none; seconds
// since 1970-01-01 00:00 of the clock, naive set when no offset was given.
// Empty when the text is not one.
std::optional<double> parse_iso_time(std::string_view text, bool& naive);

// Throws RecordError naming the line of the first value (a current's speed)
// whose size is beyond largest.
void check_largest(const ObservedRecord& record, double largest);

// Throws RecordError naming the line of the first time that is not after
// the one before it (the times in seconds, as the record's lines have them).
void check_increasing(const std::vector<double>& seconds, const std::vector<int>& line);

}  // namespace analysis
