// The report commands of the command line: the menu's reports (highs and
// lows, hourly values, values at given times, the extreme search, the
// constituent factors, the plot) and the value now, for one station or
// several, written as the menu's printed output, text, CSV, JSON or a
// picture.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "queries/report_job.h"
#include "cli/command_line.h"

namespace CLI {
class Option;
}

namespace reports {

// How much one command may compute and write: a report longer than this is
// refused with a usage error that names the limit (the reports are made
// whole in memory before they are written, so these bound its memory too).
struct Limits {
  int most_days = 36600;           // days of a range: 100 years
  long long most_values = 1000000;  // rows or samples of one command, every station together
  unsigned threads = 0;             // threads that compute, 0: one a core
  int last_year = 9999;             // the last year a report reaches: ISO 8601 and iCalendar years have four digits
};

// The refusal of a range that ends after the last year (its message), or
// none; the server and the command line both ask it.
std::optional<std::string> past_last_year(const DATEREC& end, const Limits& limits = {});

// The end of the last year, 24:00 UTC of its 31 December, in seconds since
// 1970: no event of an iCalendar file comes after it.
double last_instant(const Limits& limits = {});

// The rows or samples a job makes, near enough to bound its work.
long long values_of(const Job& job);

// The printed form of a job's report: the menu's own report run without a
// terminal (printed::printed_report, above the command line), handed in by
// the program. Without one the printed layouts are refused.
using PrintedForm = std::function<std::string(const Job&)>;

class ReportCommands : public cli::CommandSet {
 public:
  // hfile_path: the value of the HFILE_PATH variable (null when unset), for
  // stations named by a catalogue record.
  // world_database: the world catalogue's file, read after the TCD files.
  // limits: how much one command may compute.
  // printed: the printed form of the reports (--format print, and text for
  // the menu's tables).
  explicit ReportCommands(const char* hfile_path = nullptr, std::filesystem::path world_database = {},
                          Limits limits = {}, PrintedForm printed = {})
      : hfile_path_(hfile_path), world_database_(std::move(world_database)), limits_(limits),
        printed_(std::move(printed)) {}
  void add_options(CLI::App& app) override;
  std::vector<std::string> commands() const override;
  std::string examples() const override;
  bool selected() const override;
  int run(const cli::Shared& shared, std::ostream& out, std::ostream& err) override;

 private:
  // The report asked for, after checking that there is one.
  Report report() const;
  // The jobs' common part from the options; throws cli::UsageError.
  struct Plan;
  // The reports' job from the options; "today" is station_today when
  // given (the station's date), else the system's.
  Plan plan(const cli::Shared& shared, const std::optional<Date>& station_today = std::nullopt) const;

  struct ReportOption {
    Report report;
    CLI::Option* option = nullptr;
  };
  const char* hfile_path_;
  std::filesystem::path world_database_;
  Limits limits_;
  PrintedForm printed_;
  std::vector<ReportOption> reports_;
  bool highs_lows_ = false, hourly_ = false, extremes_ = false, factors_ = false, plot_ = false, now_ = false,
       events_ = false;
  std::string month_;
  CLI::Option* month_option_ = nullptr;
  bool datums_ = false;
  std::string epoch_;
  CLI::Option* epoch_option_ = nullptr;
  bool slack_ = false, sun_ = false, moon_ = false;
  std::vector<std::string> crossings_;
  CLI::Option *slack_option_ = nullptr, *sun_option_ = nullptr, *moon_option_ = nullptr,
              *crossing_option_ = nullptr;
  std::string at_, every_, from_, to_, calendar_, tz_, out_, size_, datum_;
  bool dst_ = false, utc_ = false, standard_ = false, one_per_line_ = false, each_record_ = false;
  CLI::Option *every_option_ = nullptr, *from_option_ = nullptr, *to_option_ = nullptr,
              *calendar_option_ = nullptr, *tz_option_ = nullptr, *out_option_ = nullptr,
              *size_option_ = nullptr, *datum_option_ = nullptr;
};

}  // namespace reports
