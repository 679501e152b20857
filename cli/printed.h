// The printed form of a report: the menu's own report run on a program
// without a terminal, its prompts answered from a key script, its printed
// output caught; and that output as plain UTF-8 text.
#pragma once
#include <string>
#include <string_view>

#include "cli/report_job.h"

namespace reports {

// The bytes the menu's report (A, B, C, D, M or O) appends to the printed
// output for the job's station, range and settings: page-header lines, CR
// LF line ends, form feeds, code page 437. A failure of the report is
// thrown as con::Failure, as the menu's trap would get it.
std::string printed_report(const Job& job);

// Printed output as text: code page 437 to UTF-8, lines ending with a line
// feed alone, carriage returns, form feeds and trailing blanks dropped.
std::string printed_as_text(std::string_view printed);

}  // namespace reports
