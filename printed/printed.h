// The printed form of a report: the menu's own report run on a program
// without a terminal, its prompts answered from a key script, its printed
// output caught.
#pragma once
#include <string>

#include "queries/report_job.h"

namespace reports {

// The bytes the menu's report (A, B, C, D, M or O) appends to the printed
// output for the job's station, range and settings: page-header lines, CR
// LF line ends, form feeds, code page 437. A failure of the report is
// thrown as con::Failure, as the menu's trap would get it. The program
// hands it to the command line as its cli::PrintedForm.
std::string printed_report(const Job& job);

}  // namespace reports
