// The report commands: the options are checked and turned into one job a
// station, the jobs are computed in parallel, and their outputs are written
// in the order the stations were given, to standard output as each is
// ready, or all at once to the --out file (through a temporary file renamed
// into place, and only when every station succeeded).
#include "cli/report_commands.h"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

#include "base/failure.h"
#include "base/places.h"
#include "console/system_date.h"
#include "cli/datum_formats.h"
#include "cli/event_formats.h"
#include "cli/formats.h"
#include "cli/month_formats.h"
#include "cli/printed_text.h"
#include "engine/series.h"
#include "queries/failure_text.h"
#include "queries/station_datums.h"
#include "queries/station_lookup.h"
#include "stationfile/dosfiles.h"

namespace reports {

namespace {

using cli::Format;
using cli::UsageError;

// The sizes a picture can have (picture::render takes these).
constexpr int kMinWidth = 320, kMinHeight = 200, kMaxSide = 8000;
// The program's default range: the start date and six days on.
constexpr int kDefaultDays = 6;
// The menu's plot interval when none is typed, in minutes.
constexpr double kMenuPlotMinutes = 30;
// The longest interval of a series, in minutes (a year), and the shortest
// (the hundredth of a minute the values report shows).
constexpr double kLongestInterval = 366.0 * 24 * 60;
constexpr double kShortestInterval = 0.01;


// Today's date for the ranges: the station's once it is known, else the
// system's; remembers whether a range was taken from it.
struct Today {
  std::optional<Date> station;
  mutable bool used = false;
  Date get() const {
    used = true;
    if (station) return *station;
    const con::SystemDate d = con::system_date();
    return {d.year, d.month, d.day};
  }
};

// A date option's date in the calendar; a usage error when it is none.
DATEREC date_option(const std::string& option, const std::string& text, Calendar calendar, const Today& today_is) {
  // today, tomorrow and +N (days after today) besides the dates.
  const std::string word = CLI::detail::to_lower(text);
  if (word == "today" || word == "tomorrow" || (word.size() > 1 && word[0] == '+' &&
                                                 word.size() <= 6 &&
                                                 word.find_first_not_of("0123456789", 1) == std::string::npos)) {
    const int days = word == "today" ? 0 : word == "tomorrow" ? 1 : std::stoi(word.substr(1));
    std::optional<DATEREC> today = date_record(today_is.get(), Calendar::ByDate);
    if (!today) throw UsageError("today's date is no date");
    if (calendar != Calendar::ByDate) {
      today->CAL = calendar == Calendar::Julian ? "JUL" : "GRG";
      JDTODATE(*today);
    }
    today->DA = static_cast<int16_t>(today->DA + days);
    DATETOJD(*today);
    return *today;
  }
  const std::optional<Date> date = parse_date(text);
  if (!date)
    throw UsageError(option + " " + text +
                     ": not a date YYYY-MM-DD (or YYYY/MM/DD, a year of four digits), today, tomorrow or +DAYS");
  const std::optional<DATEREC> d = date_record(*date, calendar);
  if (!d) throw UsageError(option + " " + text + ": no such date in the " +
                           (calendar == Calendar::Julian ? "Julian" : calendar == Calendar::Gregorian ? "Gregorian" : "program's") +
                           " calendar");
  return *d;
}

// The date days after d, in d's calendar.
DATEREC days_after(DATEREC d, int days) {
  d.DA = static_cast<int16_t>(d.DA + days);
  DATETOJD(d);
  return d;
}

Calendar forced_calendar(const std::string& d) {
  return d == "JUL" ? Calendar::Julian : Calendar::Gregorian;
}

// A number of minutes from the shortest interval to the longest.
std::optional<double> minutes_option(const std::string& text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(v >= kShortestInterval) ||
      v > kLongestInterval)
    return std::nullopt;
  return v;
}

std::string every_refusal(const std::string& text) {
  return "--every " + text + ": not a number of minutes from 0.01 to a year";
}

// The last date a report reaches: ISO 8601 years have four digits.
constexpr int kLastYear = Limits{}.last_year;
// The longest epoch of the datums report, in years.
constexpr int kMostEpochYears = 100;

// The --epoch of whole years, START-END (or one year alone).
datums::Epoch epoch_option(const std::string& text) {
  int first = 0, last = 0;
  char dash = 0, tail = 0;
  const int got = std::sscanf(text.c_str(), "%5d%c%5d%c", &first, &dash, &last, &tail);
  if (got == 1 && text.find_first_not_of("0123456789") == std::string::npos) last = first;
  else if (got != 3 || dash != '-' || text.find_first_not_of("0123456789-") != std::string::npos)
    throw UsageError("--epoch " + text + ": not a span of whole years START-END (such as 1983-2001)");
  if (first < 1 || last > kLastYear || last < first)
    throw UsageError("--epoch " + text + ": give years from 1 to " + std::to_string(kLastYear) + ", the first not after the last");
  if (last - first + 1 > kMostEpochYears)
    throw UsageError("--epoch " + text + ": at most " + std::to_string(kMostEpochYears) + " years");
  return {first, last};
}

// The format a file name's extension asks for, when it is one of them.
std::optional<Format> format_of_extension(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".csv") return Format::Csv;
  if (ext == ".json") return Format::Json;
  if (ext == ".svg") return Format::Svg;
  if (ext == ".png") return Format::Png;
  if (ext == ".ics") return Format::Ics;
  if (ext == ".pdf") return Format::Pdf;
  return std::nullopt;
}

std::string too_many_values(long long values, long long most) {
  return "the report would have about " + std::to_string(values) + " values; at most " + std::to_string(most) +
         " in one command: give a shorter range, a longer interval or fewer stations";
}

// What one job produced: its output, or the message of its failure.
struct Piece {
  std::string text;
  cli::json doc;
  std::vector<Row> rows;  // for a calendar
  std::string error;
};

// Computes pieces on several threads and hands them out in order: next()
// waits for the piece of the next index. No thread outlives the runner.
class OrderedRunner {
 public:
  OrderedRunner(size_t count, unsigned threads, std::function<Piece(size_t)> work)
      : work_(std::move(work)), pieces_(count), done_(count, false) {
    const size_t workers = std::min<size_t>(std::max(1u, threads), count);
    for (size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { loop(); });
  }
  ~OrderedRunner() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }
  OrderedRunner(const OrderedRunner&) = delete;
  OrderedRunner& operator=(const OrderedRunner&) = delete;

  Piece next() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return done_[handed_]; });
    return std::move(pieces_[handed_++]);
  }
  // No job starts after this.
  void stop() { stop_ = true; }

 private:
  void loop() {
    for (;;) {
      const size_t i = next_++;
      if (i >= pieces_.size() || stop_) return;
      Piece piece = work_(i);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        pieces_[i] = std::move(piece);
        done_[i] = true;
      }
      ready_.notify_all();
    }
  }

  std::function<Piece(size_t)> work_;
  std::vector<Piece> pieces_;
  std::vector<bool> done_;
  size_t handed_ = 0;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::thread> threads_;
};

// The piece of one job in the format.
Piece make_piece(const Job& job, Format format, const PrintedForm& printed_report) {
  Piece piece;
  try {
    if (job.report == Report::Datums) {
      if (format == Format::Json) piece.doc = datums_json(job);
      else piece.text = format == Format::Csv ? datums_csv(job) : datums_text(job);
      return piece;
    }
    switch (format) {
      case Format::Print: piece.text = printed_report(job); break;
      case Format::Text:
        piece.text = job.report == Report::Now      ? now_text(job, compute(job))
                     : job.report == Report::Events ? events_text(job, compute(job).rows)
                     : job.report == Report::Month  ? month_text(job, compute(job).rows)
                                                    : printed_as_text(printed_report(job));
        break;
      case Format::Ics: piece.rows = compute(job).rows; break;
      case Format::Csv: piece.text = csv_lines(job, compute(job)); break;
      case Format::Json: piece.doc = json_report(job, compute(job)); break;
      case Format::Svg:
        piece.text = job.report == Report::Month ? month_svg(job, compute(job).rows) : picture_bytes(job, false);
        break;
      case Format::Pdf: piece.text = month_pdf(job, compute(job).rows); break;
      case Format::Png: piece.text = picture_bytes(job, true); break;
    }
  } catch (const con::Failure& f) {
    piece.error = job.file + ": " + failure_text(f);
  } catch (const std::exception& e) {
    piece.error = job.file + ": " + e.what();
  }
  return piece;
}


// The file the menu starts on when none is named.
constexpr const char* kDefaultStationFile = "DEFAULT.TD4";

// A job told in a zone's civil time, as parts of whole days that each keep
// one offset: a part ends with the day on which the offset changes (told in
// the offset of its start), the next begins on the day after. The values
// report's times start its range and are left whole.
std::vector<Job> printed_parts(const Job& job, const catalog::Zone& zone) {
  const auto civil = [](double jd) { return std::llround((jd - kUnixEpochJd) * kSecondsPerDay); };
  std::vector<Job> parts;
  Job part = job;
  for (;;) {
    part.clock = Clock::zone_time(part.station, zone, part.start.JD);
    if (job.report == Report::At) break;
    const long long from = zone.instant_of_civil(civil(part.start.JD));
    const long long until = zone.instant_of_civil(civil(job.end.JD + 1));
    const std::optional<long long> change = zone.next_change(from, until);
    if (!change) break;
    // The civil day of the change, in the offset before it.
    const double change_day =
        std::floor(static_cast<double>(*change + zone.offset_at(*change - 1)) / kSecondsPerDay) + kUnixEpochJd;
    if (change_day >= job.end.JD) break;
    part.end = days_after(part.start, static_cast<int>(std::llround(change_day - part.start.JD)));
    parts.push_back(part);
    part.start = days_after(part.end, 1);
    part.end = job.end;
  }
  parts.push_back(part);
  return parts;
}

}  // namespace

std::optional<std::string> past_last_year(const DATEREC& end, const Limits& limits) {
  if (end.YR <= limits.last_year) return std::nullopt;
  return "the range ends on " + iso_date(end) + ", after the last date a report reaches, " +
         std::to_string(limits.last_year) + "-12-31";
}

double last_instant(const Limits& limits) {
  // Days from 1970-01-01 to the 1 January after the last year.
  const long long y = limits.last_year;
  const long long days = 365 * (y + 1 - 1970) + (y / 4 - 1969 / 4) - (y / 100 - 1969 / 100) + (y / 400 - 1969 / 400);
  return static_cast<double>(days) * 86400.0;
}

long long values_of(const Job& job) {
  const double days = job.end.JD + 1 - job.start.JD;
  switch (job.report) {
    case Report::HighsLows:
    case Report::Month:
    case Report::Extremes: return static_cast<long long>(days) * 5 + 2;  // at most five a day
    case Report::Events: return static_cast<long long>(days) * 16 + 2;   // tides, slack, crossings, sun, moon
    case Report::Hourly: return static_cast<long long>(days) * 24 + 1;
    case Report::At: return job.count;
    case Report::Plot: return static_cast<long long>(std::ceil(days * 24 * 60 / job.sample_minutes)) + 1;
    case Report::Factors:
    case Report::Now:
    case Report::Datums: break;
  }
  return 1;
}

// What every job of a run shares.
struct ReportCommands::Plan {
  Report report = Report::HighsLows;
  Format format = Format::Text;
  Job job;  // everything but the station and its clock
  TimeRequest times;
  long long now = 0;
  bool uses_today = false;  // the range is told from today's date
};

std::vector<std::string> ReportCommands::commands() const {
  return {"--highs-lows", "--hourly", "--at", "--extremes", "--factors", "--plot", "--now", "--events", "--month",
          "--datums"};
}

std::string ReportCommands::examples() const {
  return "  korvel BOSTON --highs-lows          this week's highs and lows at a bundled station\n"
         "  korvel BOSTON --now --tz America/New_York  the height now, the next high and low\n"
         "  korvel BOSTON --hourly --from 2027-01-01 --to 2027-01-31 --format csv  a month, hourly\n"
         "  korvel SEATTLE --at 2027-07-04T12:00 --every 30 --count 48  every half hour for a day\n"
         "  korvel '*.TD4' --extremes --format json  the week's extremes at every station here\n"
         "  korvel CHSHRBRC --plot --out week.png  a picture of the week's currents\n"
         "  korvel SEATTLE --datums                 the tidal datums (MHHW ... MLLW, HAT, LAT) of 1983-2001\n"
         "Report times are the civil time of the station's zone where it is known (its standard\n"
         "time elsewhere), with the offset shown; --format print keeps the menu's standard time\n"
         "(--dst its daylight time); --standard-time, --utc or --tz choose another clock;\n"
         "several stations give their reports one after another, in the order given.\n";
}

void ReportCommands::add_options(CLI::App& app) {
  const auto flag = [&](Report r, const char* name, bool& value, const char* help) {
    reports_.push_back({r, app.add_flag(name, value, help)});
  };
  flag(Report::HighsLows, "--highs-lows", highs_lows_, "Report: the highs and lows (floods and ebbs) of the range (menu A)");
  flag(Report::Hourly, "--hourly", hourly_, "Report: the value at every hour of the range (menu B)");
  reports_.push_back({Report::At, app.add_option("--at", at_,
                                                 "Report: value, rate and acceleration at TIME (menu D): "
                                                 "2027-01-31T05:30[:20] or 2027/01/31/0530.50")
                                      ->type_name("TIME")});
  flag(Report::Extremes, "--extremes", extremes_, "Report: the extreme high, low and range of the range (menu O)");
  flag(Report::Factors, "--factors", factors_, "Report: the constituent factors at the start of the range (menu M)");
  flag(Report::Plot, "--plot", plot_, "Report: the curve (menu C), or with --format svg or png a picture");
  flag(Report::Now, "--now", now_,
       "Report: the value now, rising or falling, and the next high and low (and slack water at a current station)");
  flag(Report::Events, "--events", events_,
       "Report: the highs and lows, slack water, the --crossing levels, sunrise and sunset, moonrise and moonset "
       "and the moon's phases, each to the second (text, csv, json or ics)");
  month_option_ = app.add_option("--month", month_,
                                 "Report: a tide calendar of the month YYYY-MM (default this month; with --from "
                                 "and --to every month they touch), a box a day, as text, svg or pdf")
                      ->type_name("[YYYY-MM]")
                      ->expected(0, 1);
  reports_.push_back({Report::Month, month_option_});
  flag(Report::Datums, "--datums", datums_,
       "Report: the tidal datums (MHHW, MHW, DTL, MTL, MSL, MLW, MLLW, the ranges, HAT, LAT, the spring and neap "
       "means) computed from the predicted highs and lows of the --epoch, beside those the station's source gives "
       "(text, csv or json)");
  epoch_option_ = app.add_option("--epoch", epoch_,
                                 "With --datums: the epoch's whole years, START-END (default 1983-2001, NOAA's "
                                 "National Tidal Datum Epoch)")
                      ->type_name("START-END");
  slack_option_ = app.add_flag("--slack", slack_, "With --highs-lows or --month: slack water at a current station too");
  sun_option_ = app.add_flag("--sun", sun_, "With --highs-lows or --month: sunrise and sunset too");
  moon_option_ = app.add_flag("--moon", moon_,
                              "With --highs-lows or --month: moonrise, moonset and the moon's phases too (--month: the phases)");
  crossing_option_ = app.add_option("--crossing", crossings_,
                                    "With --events or --highs-lows: the times the water rises or falls through "
                                    "LEVEL (the report's units above its datum), with --plot marked on the curve; "
                                    "may be repeated")
                         ->type_name("LEVEL")
                         ->allow_extra_args(false);
  every_option_ = app.add_option("--every", every_,
                                 "With --at: a value every MINUTES (with --count); with --plot: minutes between samples")
                      ->type_name("MINUTES");
  app.add_flag("--each-record", each_record_, "With --extremes: every new record as it is met");
  from_option_ = app.add_option("--from", from_, "First date of the range (default today)")->type_name("DATE");
  to_option_ = app.add_option("--to", to_, "Last date of the range (default six days after the first)")->type_name("DATE");
  calendar_option_ = app.add_option("--calendar", calendar_,
                                    "The calendar of the dates: julian or gregorian (default: Julian before 1582-10-15)")
                         ->type_name("CALENDAR")
                         ->check(CLI::IsMember({"julian", "gregorian"}, CLI::ignore_case));
  app.add_flag("--dst", dst_, "Times in daylight-saving time, the standard time plus one hour (menu I; for --format print)");
  app.add_flag("--utc", utc_, "Times in UTC");
  app.add_flag("--standard-time", standard_,
               "Times in the station's standard time, also where its zone is known");
  tz_option_ = app.add_option("--tz", tz_,
                              "Times in the civil time of a zone of the system's database, daylight "
                              "saving included by date (America/New_York)")
                   ->type_name("ZONE");
  datum_option_ = app.add_option("--datum", datum_,
                                 "Heights above this datum of the station (MLLW, MSL, ...) instead of its own zero")
                      ->type_name("NAME");
  app.add_flag("--one-per-line", one_per_line_,
               "With --highs-lows or --hourly: the printed layout of one value a line (menu K)");
  out_option_ = app.add_option("--out", out_,
                               "Write to FILE (replaced whole when done) instead of standard output; its "
                               "extension .csv, .json, .svg or .png chooses the format when --format is not given")
                    ->type_name("FILE");
  size_option_ = app.add_option("--size", size_, "With --format svg or png: the picture's size (default 1200x500)")
                     ->type_name("WxH");
}

bool ReportCommands::selected() const {
  return std::any_of(reports_.begin(), reports_.end(), [](const ReportOption& r) { return r.option->count() > 0; });
}

Report ReportCommands::report() const {
  std::vector<Report> given;
  for (const ReportOption& r : reports_)
    if (r.option->count() > 0) given.push_back(r.report);
  if (given.size() > 1)
    throw UsageError(std::string("give one report at a time (") + report_option(given[0]) + " and " +
                     report_option(given[1]) + " were given)");
  return given.front();
}

ReportCommands::Plan ReportCommands::plan(const cli::Shared& shared, const std::optional<Date>& station_today) const {
  Plan p;
  const Today today_is{station_today};
  p.report = report();
  const Report r = p.report;
  const auto goes_with = [](const std::string& option, const std::string& reports) {
    return UsageError(option + " goes with " + reports);
  };

  // The format, from --format or the --out file's extension.
  p.format = shared.format;
  if (!shared.format_given && out_option_->count() > 0)
    p.format = format_of_extension(out_).value_or(Format::Text);
  if (r == Report::Datums && p.format != Format::Text && p.format != Format::Csv && p.format != Format::Json)
    throw UsageError("--datums is a table: give text, csv or json");
  if (p.format == Format::Pdf && r != Report::Month) throw UsageError("--format pdf goes with --month");
  if (r == Report::Month && p.format != Format::Text && p.format != Format::Svg && p.format != Format::Pdf)
    throw UsageError("--month is a calendar: give text, svg or pdf");
  if ((p.format == Format::Svg || p.format == Format::Png) && r != Report::Plot && r != Report::Month)
    throw UsageError(std::string("--format ") + cli::format_name(p.format) + " goes with --plot");
  if (p.format == Format::Ics && r != Report::Events && r != Report::HighsLows)
    throw UsageError("--format ics goes with --events or --highs-lows");
  if (p.format == Format::Print && r == Report::Events)
    throw UsageError("--events has no printed form: give text, csv, json or ics");
  if (p.format == Format::Print && r == Report::Now) throw UsageError("--now has no printed form: give text, csv or json");
  if (out_option_->count() > 0 && out_.empty()) throw UsageError("--out needs a file name");
  if ((p.format == Format::Png) && out_option_->count() == 0 && ::isatty(STDOUT_FILENO))
    throw UsageError("--format png is binary: give --out FILE, or send standard output to a file or a program");

  if (r == Report::Datums && (from_option_->count() > 0 || to_option_->count() > 0))
    throw UsageError("--datums covers its --epoch: it takes no --from or --to");
  if (r == Report::Datums && datum_option_->count() > 0)
    throw UsageError("--datums gives every datum above the station's own zero: it takes no --datum");
  if (epoch_option_->count() > 0 && r != Report::Datums) throw UsageError("--epoch goes with --datums");

  // The options that go with some reports only.
  if (each_record_ && r != Report::Extremes) throw goes_with("--each-record", "--extremes");
  if (one_per_line_ && r != Report::HighsLows && r != Report::Hourly)
    throw goes_with("--one-per-line", "--highs-lows or --hourly");
  if (every_option_->count() > 0 && r != Report::At && r != Report::Plot) throw goes_with("--every", "--at or --plot");
  if (shared.count && (r != Report::At || every_option_->count() == 0))
    throw goes_with("--count", "--at and --every (or --near)");
  if (r == Report::At && every_option_->count() > 0 && !shared.count) throw UsageError("--every needs --count N");
  if (r == Report::Now && (from_option_->count() > 0 || to_option_->count() > 0))
    throw UsageError("--now is now: it takes no --from or --to");
  if (r == Report::At && to_option_->count() > 0) throw UsageError("--at takes no --to: the times give the range");
  if (calendar_option_->count() > 0 && (r == Report::At || r == Report::Now))
    throw UsageError("--calendar goes with the reports of a range of dates");
  if (size_option_->count() > 0 && p.format != Format::Svg && p.format != Format::Png)
    throw goes_with("--size", "--format svg or png");
  if (int(dst_) + int(utc_) + int(standard_) + int(tz_option_->count() > 0) > 1)
    throw UsageError("give one of --dst, --utc, --standard-time and --tz");
  for (CLI::Option* extra : {slack_option_, sun_option_, moon_option_}) {
    if (extra->count() == 0) continue;
    if (r != Report::HighsLows && r != Report::Month)
      throw goes_with(extra->get_name(), "--highs-lows or --month (--events has them all)");
  }
  if (crossing_option_->count() > 0 && r != Report::HighsLows && r != Report::Events && r != Report::Plot)
    throw goes_with("--crossing", "--events, --highs-lows or --plot");
  const bool extras = slack_ || sun_ || moon_ || crossing_option_->count() > 0;
  if (crossing_option_->count() > 0 && r == Report::Plot && p.format != Format::Svg && p.format != Format::Png)
    throw goes_with("--crossing", "--plot as a picture (--format svg or png)");
  if (extras && r == Report::HighsLows && (p.format == Format::Print || p.format == Format::Text))
    throw UsageError("the printed table of highs and lows has no room for other events: give --format csv, json "
                     "or ics, or --events for a list");

  Job& job = p.job;
  job.report = r;
  job.metric = shared.metric;
  job.feet = shared.feet;
  job.one_per_line = one_per_line_;
  job.each_record = each_record_;
  for (const std::string& text : crossings_) {
    double level = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), level);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(level) ||
        std::fabs(level) > 1000)
      throw UsageError("--crossing " + text + ": not a level (a number of the report's units, such as 5.0 or -0.5)");
    job.events.levels.push_back(level);
  }
  if (r == Report::Events) {
    job.events.slack = job.events.sun = job.events.moon = true;
  } else {
    job.events.slack = slack_;
    job.events.sun = sun_;
    job.events.moon = moon_;
  }
  job.today = con::system_date();
  p.times.dst = dst_;
  p.times.utc = utc_;
  p.times.standard = standard_;
  if (tz_option_->count() > 0) {
    p.times.zone = catalog::Zone::find(tz_);
    if (!p.times.zone) throw UsageError("--tz " + tz_ + ": no such time zone in the system's time zone database");
  }
  if (size_option_->count() > 0) {
    int w = 0, h = 0;
    char x = 0, tail = 0;
    if (std::sscanf(size_.c_str(), "%d%c%d%c", &w, &x, &h, &tail) != 3 || (x != 'x' && x != 'X') || w < kMinWidth ||
        h < kMinHeight || w > kMaxSide || h > kMaxSide)
      throw UsageError("--size " + size_ + ": give WIDTHxHEIGHT in pixels, from 320x200 to 8000x8000");
    job.width = w;
    job.height = h;
  }

  const Calendar calendar = calendar_option_->count() == 0          ? Calendar::ByDate
                            : CLI::detail::to_lower(calendar_) == "julian" ? Calendar::Julian
                                                                          : Calendar::Gregorian;
  job.calendar = calendar;
  if (epoch_option_->count() > 0) job.epoch = epoch_option(epoch_);
  if (r == Report::At) {
    const std::optional<DateTime> t = parse_date_time(at_);
    if (!t) throw UsageError("--at " + at_ + ": not a time YYYY-MM-DDTHH:MM[:SS] (or YYYY/MM/DD/HHMM.MM)");
    const std::optional<DATEREC> at_date = date_record(t->date, Calendar::ByDate);
    if (!at_date) throw UsageError("--at " + at_ + ": no such date");
    job.at_date = *at_date;
    job.at_hour = t->hour;
    job.at_minutes = t->minutes;
    if (every_option_->count() > 0) {
      const std::optional<double> every = minutes_option(every_);
      if (!every) throw UsageError(every_refusal(every_));
      job.interval = *every;
      job.interval_text = every_;
      if (*shared.count > 32767) throw UsageError("--count: at most 32767 values");
      job.count = *shared.count;
    }
    job.start = from_option_->count() > 0 ? date_option("--from", from_, Calendar::ByDate, today_is) : job.at_date;
    // The range ends with the date of the last time.
    DATEREC last = job.at_date;
    int hour = job.at_hour;
    double minutes = job.at_minutes;
    try {
      for (int n = 1; n < job.count; ++n) report::next_given_time(last, hour, minutes, job.interval);
    } catch (const con::Failure&) {
      throw UsageError("--every " + every_ + " --count " + std::to_string(job.count) + ": the series runs too far");
    }
    if (last.YR > kLastYear)
      throw UsageError("--every " + every_ + " --count " + std::to_string(job.count) + ": the series runs past " +
                       std::to_string(kLastYear) + "-12-31");
    job.end = last.JD > job.start.JD ? last : job.start;
  } else if (r == Report::Now) {
    p.now = con::system_now();
  } else {
    if (from_option_->count() > 0) {
      job.start = date_option("--from", from_, calendar, today_is);
    } else {
      // Today's day, told in the calendar asked for.
      std::optional<DATEREC> today = date_record(today_is.get(), Calendar::ByDate);
      if (!today) throw UsageError("today's date is no date");
      if (calendar != Calendar::ByDate) {
        today->CAL = calendar == Calendar::Julian ? "JUL" : "GRG";
        JDTODATE(*today);
      }
      job.start = *today;
    }
    job.end = to_option_->count() > 0 ? date_option("--to", to_, forced_calendar(job.start.CAL), today_is)
                                      : days_after(job.start, kDefaultDays);
    if (job.end.JD < job.start.JD)
      throw UsageError("--to " + (to_option_->count() > 0 ? to_ : std::string()) + " is before the first date " +
                       iso_date(job.start));
    if (const auto refusal = past_last_year(job.end, limits_)) throw UsageError(*refusal);
    const double days = job.end.JD + 1 - job.start.JD;
    if (days > limits_.most_days)
      throw UsageError("the range " + iso_date(job.start) + " to " + iso_date(job.end) + " has " +
                       std::to_string(static_cast<long long>(days)) + " days; a report covers at most " +
                       std::to_string(limits_.most_days) + " days");
  }
  if (r == Report::Month) {
    // Whole months: the one named, else those the range touches (this
    // month without --from and --to).
    if (!month_.empty()) {
      if (from_option_->count() > 0 || to_option_->count() > 0)
        throw UsageError("--month " + month_ + " names its month: give no --from or --to");
      int y = 0, m = 0;
      char tail = 0;
      if (month_.size() != 7 || std::sscanf(month_.c_str(), "%4d-%2d%c", &y, &m, &tail) != 2 || m < 1 || m > 12 ||
          y < 1 || month_[4] != '-')
        throw UsageError("--month " + month_ + ": not a month YYYY-MM");
      job.start = date_option("--month", month_ + "-01", calendar, today_is);
    } else if (to_option_->count() == 0) {
      job.end = job.start;
    }
    const auto first_of = [](DATEREC d) {
      d.DA = 1;
      DATETOJD(d);
      return d;
    };
    job.start = first_of(job.start);
    DATEREC last = month_.empty() ? job.end : job.start;
    last.MO = static_cast<int16_t>(last.MO + 1);
    last.DA = 1;
    DATETOJD(last);
    last.JD -= 1;
    JDTODATE(last);
    job.end = last;
    if (job.end.JD - job.start.JD > 366 * 3) throw UsageError("--month: at most three years of months at a time");
  }

  if (r == Report::Plot) {
    const double days = job.end.JD + 1 - job.start.JD;
    if (every_option_->count() > 0) {
      const std::optional<double> every = minutes_option(every_);
      if (!every) throw UsageError(every_refusal(every_));
      job.sample_minutes = *every;
    } else {
      job.sample_minutes =
          (p.format == Format::Print || p.format == Format::Text) ? kMenuPlotMinutes : picture_sample_minutes(days);
    }
  }

  if (values_of(job) > limits_.most_values) throw UsageError(too_many_values(values_of(job), limits_.most_values));

  p.uses_today = today_is.used;
  return p;
}

int ReportCommands::run(const cli::Shared& shared, std::ostream& out, std::ostream& err) {
  const Plan p = plan(shared);
  std::vector<std::string> arguments = shared.station;
  if (arguments.empty()) {
    // The value now at the default station, as the menu starts on it.
    if (p.report != Report::Now)
      throw UsageError(std::string(report_option(p.report)) + " needs a STATION (a station file or a catalogue record)");
    arguments.push_back(kDefaultStationFile);
  }

  // The stations, in the order given.
  bool failed = false;
  StationLookup lookup(shared.catalog, hfile_path_, world_database_);
  std::vector<StationFile> files;
  for (const std::string& argument : arguments) {
    try {
      for (StationFile& f : lookup.find(argument)) files.push_back(std::move(f));
    } catch (const StationNotFound& e) {
      err << "korvel: " << e.what() << "\n";
      failed = true;
    } catch (const catalog::CatalogError& e) {
      err << "korvel: " << argument << ": no such station file, and no catalogue to look it up in: " << e.what()
          << "\n";
      failed = true;
    }
  }
  if ((p.format == Format::Svg || p.format == Format::Png) && files.size() > 1)
    throw UsageError("a picture is of one station; " + std::to_string(files.size()) + " were given");

  // Every format tells times in the station's own zone by default but the
  // printed report, which is the menu's own bytes.
  const bool printed_layout = (p.format == Format::Print || p.format == Format::Text) && p.report != Report::Now &&
                              p.report != Report::Events && p.report != Report::Month &&
                              p.report != Report::Datums;
  const bool own_zone = !(printed_layout && p.format == Format::Print);
  if (printed_layout && !printed_)
    throw UsageError("this program has no printed form of the reports: give --format csv or json");
  // Told in the station's zone as the menu tells its clock, with where an
  // inferred zone comes from.
  const auto station_clock = [&](Job& j) {
    if (p.times.any()) return;
    if (!j.details.zone_words.empty()) {
      j.clock.set_note(j.details.zone_words);
    } else if (printed_layout) {
      j.clock.use_menu_headers();
    }
  };
  std::vector<Job> jobs;
  for (const StationFile& f : files) {
    Job job = p.job;
    job.file = f.name;
    try {
      LoadedStation loaded = load(f);
      job.station = std::move(loaded.station);
      job.details = std::move(loaded.details);
    } catch (const con::Failure& e) {
      err << "korvel: " << f.name << ": " << failure_text(e) << "\n";
      failed = true;
      continue;
    }
    job.path = f.record ? job.details.key : f.path.string();
    if (job.details.offsets) {
      // Predicted by the offset method: there are no constants of its own.
      const char* refused = p.report == Report::Extremes  ? "--extremes"
                            : p.report == Report::Factors ? "--factors"
                            : (p.report != Report::Now && p.report != Report::Events && p.report != Report::Month &&
                               p.report != Report::Datums &&
                               (p.format == Format::Print || p.format == Format::Text))
                                ? "--format print and text"
                                : nullptr;
      if (refused)
        throw UsageError(job.file + " is a subordinate station, predicted from " + job.details.reference_name +
                         " by its offsets; " + refused +
                         " need harmonic constants: give --format csv or json, or --import it");
    }
    if (p.report == Report::Datums && job.station.KTIDTYP != 0) {
      err << "korvel: " << job.file << ": a current station has no tidal datums; --datums goes with tide stations\n";
      failed = true;
      continue;
    }
    if (datum_option_->count() > 0) {
      try {
        apply_datum(job, datum_);
      } catch (const DatumError& e) {
        err << "korvel: " << job.file << ": " << e.what() << "\n";
        return cli::kStatusUsage;
      }
    }
    if (!values_fit_reports(job.station)) {
      err << "korvel: " << f.name << ": its mean level and amplitudes could give values beyond "
          << static_cast<long long>(kLargestValue) << " (or are not finite numbers): no report can show them\n";
      failed = true;
      continue;
    }
    const Station& st = job.station;
    const std::optional<catalog::Zone> zone = report_zone(p.times, job.details.time_zone, own_zone);
    if (p.uses_today) {
      // "today" is the station's date, not the machine's.
      const Plan at_station = plan(shared, station_today(con::system_now(), p.times, zone, st.TZONE));
      job.start = at_station.job.start;
      job.end = at_station.job.end;
    }
    if (p.report == Report::Now) {
      set_now(job, p.now, zone, p.times.utc, p.times.dst);
      station_clock(job);
      jobs.push_back(std::move(job));
    } else if (zone && printed_layout) {
      // The printed layouts keep one offset a report: a range across a
      // change of the zone's offset is printed in parts, one per offset.
      for (Job& part : printed_parts(job, *zone)) {
        station_clock(part);
        jobs.push_back(std::move(part));
      }
    } else {
      job.clock = report_clock(p.times, zone, st, job.start.JD);
      if (p.format != Format::Print) station_clock(job);
      jobs.push_back(std::move(job));
    }
  }

  long long values = 0;
  for (const Job& job : jobs) values += values_of(job);
  if (values > limits_.most_values) throw UsageError(too_many_values(values, limits_.most_values));

  // One thread a station, the cores shared among them; a long extreme
  // search of a lone station walks on all of them.
  const unsigned cores = limits_.threads > 0 ? limits_.threads : std::max(1u, std::thread::hardware_concurrency());
  for (Job& job : jobs) job.search_threads = std::max<unsigned>(1, cores / static_cast<unsigned>(std::max<size_t>(jobs.size(), 1)));
  const bool to_file = out_option_->count() > 0;
  std::string collected;
  cli::json docs = cli::json::array();
  std::vector<std::vector<Row>> calendar_rows;  // --format ics: every station's rows, for one calendar
  std::vector<const Job*> calendar_jobs;
  bool header_written = false, first_text = true, pipe_closed = false;
  int write_error = 0;
  const auto write = [&](const std::string& bytes) {
    if (to_file) {
      collected += bytes;
      return;
    }
    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      pipe_closed = true;
      write_error = errno;
    }
  };
  if (!jobs.empty()) {
    OrderedRunner runner(jobs.size(), cores, [&](size_t i) { return make_piece(jobs[i], p.format, printed_); });
    for (size_t i = 0; i < jobs.size() && !pipe_closed; ++i) {
      Piece piece = runner.next();
      if (!piece.error.empty()) {
        err << "korvel: " << piece.error << "\n";
        failed = true;
        continue;
      }
      switch (p.format) {
        case Format::Json: docs.push_back(std::move(piece.doc)); break;
        case Format::Ics:
          calendar_rows.push_back(std::move(piece.rows));
          calendar_jobs.push_back(&jobs[i]);
          break;
        case Format::Csv:
          if (!header_written) write(p.report == Report::Datums ? datums_csv_header() : csv_header(p.report));
          header_written = true;
          write(piece.text);
          break;
        case Format::Text:
          write((first_text ? "" : "\n") + piece.text);
          first_text = false;
          break;
        default: write(piece.text); break;
      }
    }
    if (pipe_closed) runner.stop();
  }
  // One array of documents, one a station (a part), whatever their number.
  if (p.format == Format::Json && !docs.empty()) write(cli::json_document(docs));
  if (p.format == Format::Ics && !calendar_jobs.empty()) {
    std::vector<IcsStation> stations;
    for (size_t i = 0; i < calendar_jobs.size(); ++i) stations.push_back({calendar_jobs[i], &calendar_rows[i]});
    write(ics_calendar(stations, con::system_now()));
  }
  if (pipe_closed) {
    // The reader went away (a closed pipe): nothing more to say to it.
    if (write_error == EPIPE) return cli::kStatusOk;
    err << "korvel: cannot write the output\n";
    return cli::kStatusFailure;
  }
  if (to_file) {
    if (failed) {
      err << "korvel: " << out_ << " not written\n";
      return cli::kStatusFailure;
    }
    try {
      sf::write_output_file(out_, collected, kPlaceBatchOutput);
    } catch (const con::Failure& f) {
      // The path and the system's reason.
      std::error_code ec;
      const std::filesystem::path parent = std::filesystem::path(out_).parent_path();
      const bool folder = parent.empty() || std::filesystem::is_directory(parent, ec);
      err << "korvel: " << out_ << ": cannot be written ("
          << (folder ? con::failure_words(f.number) : "no folder " + parent.string()) << ")\n";
      return cli::kStatusFailure;
    }
  }
  return failed ? cli::kStatusFailure : cli::kStatusOk;
}

}  // namespace reports
