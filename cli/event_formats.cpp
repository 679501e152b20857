#include "cli/event_formats.h"

#include "cli/report_commands.h"

#include <cmath>
#include <cstdio>

#include "catalog/station_id.h"
#include "console/screen.h"
#include "cli/formats.h"
#include "cli/csv_json.h"
#include "stationfile/stationfile.h"

namespace reports {

namespace {

constexpr const char* kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

std::string value_with_units(double value, const Station& st, int decimals) {
  return cli::number(decimals == 1 ? "%.1f" : "%.2f", value) + " " + units_of(st);
}

// The weekday of an instant's civil date at an offset.
const char* weekday(double instant, long long offset) {
  const long long days = static_cast<long long>(std::floor((instant + static_cast<double>(offset)) / kSecondsPerDay));
  // 1970-01-01 was a Thursday.
  return kWeekdays[((days % 7) + 7 + 3) % 7];
}

// iCalendar text: backslashes, semicolons, commas and line ends escaped.
std::string ics_text(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c == '\\' || c == ';' || c == ',') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

// A content line folded at 75 octets (never inside a UTF-8 sequence), with
// its CR LF.
std::string ics_line(const std::string& line) {
  std::string out;
  size_t start = 0, limit = 75;
  while (line.size() - start > limit) {
    size_t cut = start + limit;
    while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out += line.substr(start, cut - start) + "\r\n ";
    start = cut;
    limit = 74;  // the leading blank of a continuation counts
  }
  return out + line.substr(start) + "\r\n";
}

std::string ics_utc(double instant) {
  const long long t = std::llround(instant);
  const std::string iso = iso_time(static_cast<double>(t), 0, "GRG");  // 2027-01-01T10:52:02+00:00
  std::string out;
  for (const char c : iso.substr(0, 19))
    if (c != '-' && c != ':') out += c;
  return out + "Z";
}

std::string position_text(const Station& st) {
  const std::optional<sf::Position> p = sf::name_line_position(st.STANAME);
  if (!p) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%.4f %c, %.4f %c", std::fabs(p->latitude), p->latitude < 0 ? 'S' : 'N',
                std::fabs(p->longitude), p->longitude < 0 ? 'W' : 'E');
  return text;
}

}  // namespace

std::string event_words(const Row& r, const Station& st, int decimals) {
  switch (r.kind) {
    case Kind::High: return "High tide " + value_with_units(r.value, st, decimals);
    case Kind::Low: return "Low tide " + value_with_units(r.value, st, decimals);
    case Kind::Flood: return "Max flood " + value_with_units(r.value, st, decimals);
    case Kind::Ebb: return "Max ebb " + value_with_units(r.value, st, decimals);
    case Kind::MinFlood: return "Min flood " + value_with_units(told_value(r), st, decimals);
    case Kind::MinEbb: return "Min ebb " + value_with_units(told_value(r), st, decimals);
    case Kind::SlackBeforeFlood: return "Slack before flood";
    case Kind::SlackBeforeEbb: return "Slack before ebb";
    case Kind::RisingThrough: return "Rising through " + value_with_units(r.value, st, decimals);
    case Kind::FallingThrough: return "Falling through " + value_with_units(r.value, st, decimals);
    case Kind::Sunrise: return "Sunrise";
    case Kind::Sunset: return "Sunset";
    case Kind::Moonrise: return "Moonrise";
    case Kind::Moonset: return "Moonset";
    case Kind::NewMoon: return "New moon";
    case Kind::FirstQuarter: return "First quarter";
    case Kind::FullMoon: return "Full moon";
    case Kind::LastQuarter: return "Last quarter";
    case Kind::PolarDay: return "Polar day (the sun stays above the horizon)";
    case Kind::PolarNight: return "Polar night (the sun stays below the horizon)";
    case Kind::Value: return "Value " + value_with_units(r.value, st, decimals);
    case Kind::Range: return "Range " + value_with_units(r.value, st, decimals);
  }
  return "";
}

std::string events_text(const Job& job, const std::vector<Row>& rows) {
  const Station st = report_station(job);
  std::string out = title_of(job) + "\n";
  const std::string position = position_text(st);
  out += (position.empty() ? std::string() : position + "; ") + "times " + job.clock.described() + "; " +
         datum_words(job) + "\n";
  if (rows.empty()) return out + "No events in the range.\n";
  std::string last_date;
  for (const Row& r : rows) {
    const long long offset = job.clock.offset_at(r.instant);
    const std::string iso = iso_time(r.instant, offset, job.start.CAL);  // 2027-01-01T05:52:02-05:00
    const std::string date = iso.substr(0, 10);
    std::string line = date == last_date ? std::string(15, ' ') : date + " " + weekday(r.instant, offset) + " ";
    last_date = date;
    line += iso.substr(11) + "  " + event_words(r, st, 2);
    out += line + "\n";
  }
  return out;
}

std::string ics_calendar(const std::vector<IcsStation>& stations, long long stamp) {
  std::string out = ics_line("BEGIN:VCALENDAR") + ics_line("VERSION:2.0") +
                    ics_line("PRODID:-//KORVEL//Tide and current events//EN") + ics_line("CALSCALE:GREGORIAN") +
                    ics_line("METHOD:PUBLISH");
  if (stations.size() == 1) {
    out += ics_line("X-WR-CALNAME:" + ics_text(station_name(report_station(*stations[0].job))));
  }
  const std::string dtstamp = ics_utc(static_cast<double>(stamp));
  for (const IcsStation& s : stations) {
    const Job& job = *s.job;
    const Station st = report_station(job);
    const std::string name = station_name(st);
    const std::string position = position_text(st);
    const std::optional<sf::Position> geo = sf::name_line_position(st.STANAME);
    // Where the predictions come from: the station's own notes name the
    // source of its constants.
    const std::string notes = con::cp437_string_to_utf8(st.STANOTES);
    const std::string credit = catalog::credit_line(job.details.license);
    const std::string source = "Predicted by KORVEL from the harmonic constants of " + job.file +
                               (notes.empty() ? std::string() : " (" + notes + ")") +
                               ". Not for navigation." + (credit.empty() ? std::string() : "\nData: " + credit);
    const std::string id = job.details.id.empty() ? catalog::file_station_id(job.file) : job.details.id;
    for (const Row& r : *s.rows) {
      // A year of five digits is no iCalendar date.
      if (r.instant >= last_instant()) continue;
      const long long offset = job.clock.offset_at(r.instant);
      const std::string iso = iso_time(r.instant, offset, "GRG");
      out += ics_line("BEGIN:VEVENT");
      out += ics_line("UID:" + ics_text(catalog::event_uid(id, kind_name(r.kind), r.instant)));
      out += ics_line("DTSTAMP:" + dtstamp);
      out += ics_line("DTSTART:" + ics_utc(r.instant));
      out += ics_line("SUMMARY:" + ics_text(event_words(r, st, 1)));
      out += ics_line("LOCATION:" + ics_text(position.empty() ? name : name + " (" + position + ")"));
      if (geo) out += ics_line("GEO:" + cli::number("%.5f", geo->latitude) + ";" + cli::number("%.5f", geo->longitude));
      out += ics_line("DESCRIPTION:" +
                      ics_text(event_words(r, st, 2) + " at " + iso + " (" + job.file + ").\n" + source));
      out += ics_line("TRANSP:TRANSPARENT");
      out += ics_line("END:VEVENT");
    }
  }
  return out + ics_line("END:VCALENDAR");
}

}  // namespace reports
