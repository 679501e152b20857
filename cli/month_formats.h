// A tide calendar: a page a month, a box a day with its highs and lows (and
// when asked slack water, sunrise and sunset, the moon's phase), as text
// (80 columns with the highs and lows alone, 132 with more), SVG or PDF.
#pragma once
#include <string>
#include <vector>

#include "queries/report_job.h"
#include "queries/rows.h"

namespace reports {

// The text of the months the job's range covers (from the first day of its
// start's month to the last of its end's), from the rows of event_rows;
// months are parted by a blank line.
std::string month_text(const Job& job, const std::vector<Row>& rows);

// The same months drawn as pages: one SVG picture of the first month, or a
// PDF document of a page each (US letter, landscape).
std::string month_svg(const Job& job, const std::vector<Row>& rows);
std::string month_pdf(const Job& job, const std::vector<Row>& rows);

}  // namespace reports
