// The machine-readable forms of a report and its picture: CSV rows, a JSON
// document, the value-now lines, and an SVG or PNG of the curve. Every time
// is written by iso_time, every CSV line by csv_line.
#pragma once
#include <string>
#include <vector>

#include "queries/report_job.h"
#include "queries/rows.h"
#include "cli/csv_json.h"

namespace reports {

// What the computation of a job gives: its rows, or for menu M its factors.
struct Result {
  std::vector<Row> rows;
  std::vector<Factor> factors;
};

// Computes the job's rows or factors.
Result compute(const Job& job);

// The CSV header row of a report (its first column is the station file).
std::string csv_header(Report report);
// The CSV lines of one job, without the header.
std::string csv_lines(const Job& job, const Result& result);

// The JSON document of one job: the station, the report, the range, the
// settings and the rows (or the constituents).
cli::json json_report(const Job& job, const Result& result);

// The value now, whether it rises or falls (floods or ebbs), and the next
// extremes, as lines of text.
std::string now_text(const Job& job, const Result& result);

// The line that names the station at the top of a text output: its whole
// name and, in brackets, the station file or the record's key ("Brest
// (#ticon/brest-822-fra-uhslc_fd)").
std::string title_of(const Job& job);

// The words that say what the heights or values are above: "heights in m
// above LAT", "currents in kn, flood positive".
std::string datum_words(const Job& job);

// The station's whole name: its details', else its name line's.
std::string shown_name(const Job& job);
// The station object of a JSON document: name, key, position, kind, units,
// zone, datums, source, a subordinate's offsets.
cli::json station_json(const Job& job, const Station& st);

// The station's name without the filling of its name field, as UTF-8.
std::string station_name(const Station& station);

// A picture of the curve over the job's range, SVG or PNG, of the job's size:
// samples every job.sample_minutes, the highs and lows (floods and ebbs)
// marked, times in the clock's civil time.
std::string picture_bytes(const Job& job, bool png);

// The minutes between a picture's samples for a range of so many days: six
// minutes up to a month, then as many as keep the samples near 8000.
double picture_sample_minutes(double days);

}  // namespace reports
