#include "cli/month_formats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "cli/formats.h"
#include "queries/times.h"
#include "picture/calendar.h"

namespace reports {

namespace {

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// One day of the calendar: its entries, each a short line.
struct Day {
  std::vector<std::string> lines;
};

struct Month {
  int year = 0, month = 0;
  int first_weekday = 0;  // of the 1st, 0 Sunday
  int days = 0;
  std::vector<int> numbers;  // its dates in order (October 1582 by date: 1 to 4, 15 to 31)
  std::map<int, Day> by_day;
};

// The calendar code of the job's dates for JDTODATE: "XXX" chooses by date.
std::string calendar_code(const Job& job) {
  return job.calendar == Calendar::Julian ? "JUL" : job.calendar == Calendar::Gregorian ? "GRG" : "XXX";
}

bool wide(const Job& job) { return job.events.slack || job.events.sun || job.events.moon; }


std::string hhmm(const std::string& iso, bool colon) {
  return colon ? iso.substr(11, 5) : iso.substr(11, 2) + iso.substr(14, 2);
}

// The months of the range with each day's lines, in the clock's civil
// time: the minute the event rounds to (the calendar's times are minutes).
std::vector<Month> months_of(const Job& job, const std::vector<Row>& rows) {
  const Date first{job.start.YR, job.start.MO, 1};
  const Date last{job.end.YR, job.end.MO, 1};
  std::vector<Month> months;
  for (int y = first.year, m = first.month; y < last.year || (y == last.year && m <= last.month);) {
    Month mo;
    mo.year = y;
    mo.month = m;
    // The month's dates in the job's calendar, and the weekday of the first.
    for (int d = 1; d <= 31; ++d)
      if (const std::optional<DATEREC> date = date_record({y, m, d}, job.calendar)) {
        if (mo.numbers.empty()) mo.first_weekday = static_cast<int>(std::distance(
                                    std::begin(WDAY) + 1, std::find(std::begin(WDAY) + 1, std::end(WDAY), date->DOW)));
        mo.numbers.push_back(d);
      }
    mo.days = static_cast<int>(mo.numbers.size());
    months.push_back(mo);
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  const Station st = report_station(job);
  const bool big = wide(job);
  const int decimals = 1;
  std::map<int, std::string> sun_rise;  // by month index * 100 + day: the sunrise waiting for its sunset
  for (const Row& r : rows) {
    // Rounded to the minute first, so that the day is that of the time shown.
    const double minute = std::round(r.instant / 60.0) * 60.0;
    const std::string iso = iso_time(minute, job.clock.offset_at(minute), calendar_code(job));
    const int y = std::stoi(iso.substr(0, 4)), m = std::stoi(iso.substr(5, 2)), d = std::stoi(iso.substr(8, 2));
    Month* mo = nullptr;
    for (Month& candidate : months)
      if (candidate.year == y && candidate.month == m) mo = &candidate;
    if (!mo) continue;
    Day& day = mo->by_day[d];
    const std::string value = cli::number(decimals == 1 ? "%5.1f" : "%5.2f", told_value(r));
    const auto entry = [&](const char* letter, const char* word) {
      day.lines.push_back(big ? std::string(word) + " " + hhmm(iso, true) + " " + value
                              : std::string(letter) + hhmm(iso, false) + value);
    };
    switch (r.kind) {
      case Kind::High: entry("H", "High "); break;
      case Kind::Low: entry("L", "Low  "); break;
      case Kind::Flood: entry("F", "Flood"); break;
      case Kind::Ebb: entry("E", "Ebb  "); break;
      case Kind::MinFlood: entry("f", "Min f"); break;
      case Kind::MinEbb: entry("e", "Min e"); break;
      case Kind::SlackBeforeFlood: day.lines.push_back("Slack " + hhmm(iso, true) + " flood"); break;
      case Kind::SlackBeforeEbb: day.lines.push_back("Slack " + hhmm(iso, true) + " ebb"); break;
      case Kind::Sunrise: day.lines.push_back("Sunrise " + hhmm(iso, true)); break;
      case Kind::Sunset: day.lines.push_back("Sunset  " + hhmm(iso, true)); break;
      case Kind::NewMoon: day.lines.push_back("New moon " + hhmm(iso, true)); break;
      case Kind::FirstQuarter: day.lines.push_back("1st qtr  " + hhmm(iso, true)); break;
      case Kind::FullMoon: day.lines.push_back("Full moon " + hhmm(iso, true)); break;
      case Kind::LastQuarter: day.lines.push_back("Last qtr " + hhmm(iso, true)); break;
      case Kind::PolarDay: day.lines.push_back("Sun up all day"); break;
      case Kind::PolarNight: day.lines.push_back("Sun down all day"); break;
      default: break;
    }
  }
  return months;
}

std::string padded(const std::string& s, size_t width) {
  return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}

std::string centred(const std::string& s, size_t width) {
  if (s.size() >= width) return s.substr(0, width);
  const size_t left = (width - s.size()) / 2;
  return std::string(left, ' ') + s + std::string(width - s.size() - left, ' ');
}

std::string legend_of(const Job& job, const std::vector<Row>& rows) {
  // A current that weakens and strengthens again without turning: f, e.
  const bool minima = std::any_of(rows.begin(), rows.end(),
                                  [](const Row& r) { return r.kind == Kind::MinFlood || r.kind == Kind::MinEbb; });
  const Station st = report_station(job);
  const std::string what = st.KTIDTYP == 0 ? "H high, L low, " + datum_words(job)
                                           : minima ? "F maximum flood, E maximum ebb, f e their minima, in knots"
                                                    : "F maximum flood, E maximum ebb, in knots";
  if (wide(job)) {
    return "Times " + job.clock.described() + "; " +
           (st.KTIDTYP == 0 ? datum_words(job)
                            : std::string("currents in knots, flood positive; slack water before flood or ebb"));
  }
  return "Times " + job.clock.described() + "; " + what;
}

}  // namespace

std::string month_text(const Job& job, const std::vector<Row>& rows) {
  const bool big = wide(job);
  const size_t inner = big ? 17 : 10;
  const size_t width = 7 * (inner + 1) + 1;
  std::string out;
  const std::string rule = [&] {
    std::string r;
    for (int c = 0; c < 7; ++c) r += "+" + std::string(inner, '-');
    return r + "+\n";
  }();
  bool first = true;
  for (const Month& mo : months_of(job, rows)) {
    if (!first) out += "\n";
    first = false;
    const std::string title = std::string(kMonthNames[mo.month - 1]) + " " + std::to_string(mo.year);
    const std::string heading = title_of(job);
    out += padded(heading, width - title.size() - 1) + " " + title + "\n";
    out += legend_of(job, rows) + "\n";
    out += rule;
    for (int c = 0; c < 7; ++c) out += "|" + centred(kWeekdays[c], inner);
    out += "|\n" + rule;
    // The boxes in weekday order, a date each (slot 0 the 1st).
    const auto date_of = [&](int slot) { return slot >= 0 && slot < mo.days ? mo.numbers[static_cast<size_t>(slot)] : 0; };
    int day = -mo.first_weekday;
    while (day < mo.days) {
      // A week: the day numbers, then as many lines as its fullest day.
      size_t lines = 0;
      for (int c = 0; c < 7; ++c) {
        const auto it = mo.by_day.find(date_of(day + c));
        if (it != mo.by_day.end()) lines = std::max(lines, it->second.lines.size());
      }
      for (size_t line = 0; line <= lines; ++line) {
        for (int c = 0; c < 7; ++c) {
          const int d = date_of(day + c);
          std::string cell;
          if (d >= 1) {
            if (line == 0) {
              cell = std::to_string(d);
            } else {
              const auto it = mo.by_day.find(d);
              if (it != mo.by_day.end() && line - 1 < it->second.lines.size()) cell = it->second.lines[line - 1];
            }
          }
          out += "|" + padded(cell, inner);
        }
        out += "|\n";
      }
      out += rule;
      day += 7;
    }
  }
  return out;
}

namespace {

std::vector<picture::CalendarMonth> calendar_months(const Job& job, const std::vector<Row>& rows) {
  std::vector<picture::CalendarMonth> out;
  for (const Month& mo : months_of(job, rows)) {
    picture::CalendarMonth c;
    c.heading = title_of(job);
    c.title = std::string(kMonthNames[mo.month - 1]) + " " + std::to_string(mo.year);
    c.legend = legend_of(job, rows);
    c.credit = catalog::credit_line(job.details.license);
    c.first_weekday = mo.first_weekday;
    c.days = mo.days;
    c.numbers = mo.numbers;
    for (const auto& [d, day] : mo.by_day) c.lines[d] = day.lines;
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

std::string month_svg(const Job& job, const std::vector<Row>& rows) {
  return picture::calendar_svg(calendar_months(job, rows).front());
}

std::string month_pdf(const Job& job, const std::vector<Row>& rows) {
  return picture::calendar_pdf(calendar_months(job, rows));
}

}  // namespace reports
