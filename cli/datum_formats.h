// The datums report (--datums): every tidal datum computed over the epoch,
// with the value the station's source gives beside it and their
// difference, as text, CSV and JSON.
#pragma once
#include <string>

#include "cli/csv_json.h"
#include "queries/report_job.h"

namespace reports {

std::string datums_text(const Job& job);
std::string datums_csv_header();
std::string datums_csv(const Job& job);
cli::json datums_json(const Job& job);

}  // namespace reports
