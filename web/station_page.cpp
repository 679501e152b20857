/*
 * Builds the HTML of one station's page from the report engine's results. station_page() makes the
 * jobs for the requested range and for the present moment, computes them, and appends the sections
 * to one string in the order the reader sees them. The range's job is copied and changed for the
 * events table, so both keep the same units, datum and clock. The small helpers above it turn
 * numbers, instants and event kinds into words. The day's curve is the one part kept between
 * requests, in the cache the caller passes in.
 */
#include "web/station_page.h"

#include <algorithm>
#include <cmath>

#include "cli/event_formats.h"
#include "cli/csv_json.h"
#include "cli/datum_formats.h"
#include "cli/formats.h"
#include "queries/rows.h"
#include "engine/moon_light.h"
#include "web/html.h"
#include "web/reports.h"

namespace web {

using reports::Report;
using reports::Row;
using Kind = reports::Kind;

namespace {

// A number with a fixed count of decimals, rounded by printf: 1.256 with 2 gives 1.26. The buffer
// holds 31 characters and a longer text is cut, not overrun.
std::string number_text(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// The sign becomes the letter and the figure loses it: -63.5833 with E and W gives 63.5833° W.
// Zero takes the positive letter, because only v < 0 picks the other.
std::string degrees(double v, char positive, char negative) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f° %c", std::fabs(v), v < 0 ? negative : positive);
  return text;
}

// "2027-01-01T05:52:02-05:00" as its date and its time to the minute.
std::pair<std::string, std::string> date_and_minute(const std::string& iso) {
  // The fixed positions read below need the 19 characters up to the seconds; a shorter text comes
  // back whole as the date, with no time.
  if (iso.size() < 19) return {iso, ""};
  int h = std::atoi(iso.substr(11, 2).c_str()), m = std::atoi(iso.substr(14, 2).c_str());
  const int s = std::atoi(iso.substr(17, 2).c_str());
  // Rounds to the nearest minute, with the carry into the hour: 05:52:42 gives 05:53 and 05:59:30
  // gives 06:00. From 23:59:30 on it stays 23:59, since rounding up would need the next day's
  // date, and callers compare the returned date with the range's.
  if (s >= 30 && !(h == 23 && m == 59)) {
    if (++m == 60) {
      m = 0;
      ++h;
    }
  }
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", h, m);
  return {iso.substr(0, 10), text};
}

// "Fri 1 Jan" of a date "2027-01-01".
std::string short_date(const std::string& date) {
  // The date must have at least 8 characters, as substr throws when its start is past the end.
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const int y = std::atoi(date.substr(0, 4).c_str()), m = std::atoi(date.substr(5, 2).c_str()),
            d = std::atoi(date.substr(8, 2).c_str());
  // A month outside 1 to 12, which atoi also yields for text that is no number, would index past
  // months and t; such a date is returned as it came.
  if (m < 1 || m > 12) return date;
  // Sakamoto's day of the week.
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so that a leap day falls at the end of the
  // counted year.
  const int yy = m < 3 ? y - 1 : y;
  // For 2027-01-01, yy is 2026 and the sum 2026 + 506 - 20 + 5 + 0 + 1 = 2518, which leaves 5:
  // Fri. Adding 7 and taking the remainder again keeps the index from 0 to 6 even if the sum is
  // negative, since % keeps the sign in C++.
  const int w = ((yy + yy / 4 - yy / 100 + yy / 400 + t[m - 1] + d) % 7 + 7) % 7;
  return std::string(days[w]) + " " + std::to_string(d) + " " + months[m - 1];
}

// An event in a word or two (one, compact, for the week's rows): the
// table's value column holds its height.
std::string event_name(Kind k, bool compact = false) {
  // The compact form shortens the flood, ebb and slack names; both slacks then read alike, so the
  // week's rows do not tell which current begins.
  switch (k) {
    case Kind::High: return "High";
    case Kind::Low: return "Low";
    case Kind::Flood: return compact ? "Flood" : "Max flood";
    case Kind::Ebb: return compact ? "Ebb" : "Max ebb";
    case Kind::SlackBeforeFlood: return compact ? "Slack" : "Slack, flood begins";
    case Kind::SlackBeforeEbb: return compact ? "Slack" : "Slack, ebb begins";
    case Kind::MinFlood: return "Min flood";
    case Kind::MinEbb: return "Min ebb";
    default: {
      // The sky's events in the command line's words.
      Row r;
      // Only the kind is filled in, with an empty station beside it: the words asked for here must
      // depend on the kind alone.
      r.kind = k;
      return reports::event_words(r, Station{}, 0);
    }
  }
}

// Splits the events of the tide or current from those of the sun and moon, which the events report
// returns in one list. A new kind of water event must be added here to reach the day's table, and
// in event_name() for its words.
bool is_water(Kind k) {
  return k == Kind::High || k == Kind::Low || k == Kind::Flood || k == Kind::Ebb || k == Kind::SlackBeforeFlood ||
         k == Kind::SlackBeforeEbb || k == Kind::MinFlood || k == Kind::MinEbb;
}

// "+1 h 05 min", "-12 min", "0 min".
std::string minutes_text(double minutes) {
  // Rounding comes before the sign is chosen, so -0.4 gives 0 min without a sign. 65 gives +1 h 05
  // min, the minutes padded to two digits; under an hour they are not padded.
  const long m = std::lround(minutes);
  const long a = std::labs(m);
  const std::string sign = m > 0 ? "+" : m < 0 ? "−" : "";
  if (a >= 60) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%ld h %02ld min", sign.c_str(), a / 60, a % 60);
    return text;
  }
  return sign + std::to_string(a) + " min";
}

// The name of the time zone when the clock has one, else the clock's own label.
std::string clock_name(const reports::Clock& clock) { return clock.zone() ? clock.zone()->name() : clock.label(); }

// The query with some parameters replaced (an empty value drops one), as a
// query string.
std::string query_with(const Target& t, const std::vector<std::pair<std::string, std::string>>& changes) {
  // Works on a copy, so the target's own query stays as it was.
  std::vector<std::pair<std::string, std::string>> q = t.query;
  for (const auto& change : changes) {
    // Removes each occurrence of the name before the new value goes to the end, so a parameter
    // given twice is replaced by one. With from=a and to=b, a change of to to the empty value
    // leaves ?from=a.
    q.erase(std::remove_if(q.begin(), q.end(), [&](const auto& p) { return p.first == change.first; }), q.end());
    if (!change.second.empty()) q.emplace_back(change);
  }
  std::string out;
  // The first parameter is preceded by ? and the others by &; an empty query gives an empty
  // string, so the result can be appended to a path as it is. Names and values are encoded again
  // here, but not escaped for HTML: that is left to the caller.
  for (const auto& [name, value] : q) out += (out.empty() ? "?" : "&") + percent_encode(name) + "=" + percent_encode(value);
  return out;
}

// A select of the switches' form: each option a value and its words.
std::string select(const char* label, const char* name, const std::string& chosen,
                   const std::vector<std::pair<std::string, std::string>>& options) {
  std::string out = std::string("<label>") + label + " <select name=\"" + name + "\">";
  for (const auto& [value, words] : options)
    out += "<option value=\"" + html_escape(value) + "\"" + (value == chosen ? " selected" : "") + ">" +
           html_escape(words) + "</option>";
  return out + "</select></label>";
}

}  // namespace

// The job for the value at this moment and the events that follow. It starts as a highs and lows
// job, to get the station, units and datum settled in the usual way, and is then turned into a Now
// report.
reports::Job now_job(const LoadedStation& loaded, const Target& query) {
  Target rest;
  // Only the switches are copied: a from or to of the page would otherwise reach report_job() and
  // tie the present to the range shown.
  for (const char* name : {"tz", "units", "datum"})
    if (const auto value = query.param(name)) rest.query.emplace_back(name, *value);
  reports::Job job = report_job(Report::HighsLows, loaded, rest);
  job.report = Report::Now;
  // Reads the whole query, unlike the job above, for the clock's choices that set_now() takes.
  const reports::TimeRequest times = time_request(query);
  reports::set_now(job, con::system_now(), reports::report_zone(times, job.details.time_zone, true), times.utc,
                   times.dst);
  return job;
}

std::string datum_text(const reports::Job& job) {
  // A station whose KTIDTYP is not 0 is a current: its speeds are counted from slack water and
  // have no datum.
  if (job.station.KTIDTYP != 0) return "slack water; flood positive, ebb negative";
  const catalog::StationDetails d = reports::report_details(job);
  std::string text = d.datum.empty() ? "the datum of the station's constants" : d.datum;
  std::string others;
  for (const catalog::Datum& datum : d.datums) {
    // The datum in use already opens the text; the rest follow in brackets with their heights. A
    // height of 1.5 is written +1.50, while a negative one brings its own sign from number_text().
    if (datum.name == d.datum) continue;
    others += (others.empty() ? "" : ", ") + datum.name + " " + (datum.height >= 0 ? "+" : "") +
              number_text(datum.height, 2) + " " + d.units;
  }
  return others.empty() ? text : text + " (" + others + ")";
}

// The two selects without a form around them, so that the caller places them inside its own. For a
// current the result is empty.
std::string units_and_datum_switches(const reports::Job& job, const Target& t) {
  if (job.station.KTIDTYP != 0) return "";
  // Any value other than feet or metres, including none at all, shows the station's own units as
  // chosen.
  const std::string units = t.param("units").value_or("station");
  const auto option = [](const std::string& value, const std::string& label, bool selected) {
    return "<option value=\"" + html_escape(value) + "\"" + (selected ? " selected" : "") + ">" + html_escape(label) +
           "</option>";
  };
  std::string out = "<label>Units <select name=\"units\">" +
                    option("station", "the station's", units != "feet" && units != "metres") +
                    option("feet", "feet", units == "feet") + option("metres", "metres", units == "metres") +
                    "</select></label>";
  const catalog::StationDetails& d = job.details;
  // With one datum or none there is nothing to choose, and the select is left out.
  if (d.datums.size() > 1) {
    out += "<label>Datum <select name=\"datum\">";
    for (const catalog::Datum& datum : d.datums) out += option(datum.name, datum.name, datum.name == d.datum);
    out += "</select></label>";
  }
  return out;
}

// values are pairs of an instant in seconds and a height or speed, in order of time; start is the
// instant at the left edge, and the width stands for 86400 seconds. The curve is drawn through the
// points in the order given.
std::string day_curve_svg(const std::vector<std::pair<double, double>>& values, double start, double now,
                          const std::string& units, bool tide) {
  // A line needs two points; with fewer there is no picture at all, and the page's curve box stays
  // empty.
  if (values.size() < 2) return "";
  // The picture has no scale of its own: it is as wide as the column (less
  // a gutter the style sheet leaves at its left) and as high as the style
  // sheet says, every place in it a share of its width and height and its
  // texts in the page's pixels, so that the labels read the same on a phone
  // and on a wide screen. The values' labels stand in the gutter, outside
  // the picture's box (it lets them show); the curve itself is a nested
  // picture stretched over the plot, its line kept 2 px wide.
  constexpr double kTop = 6, kBottom = 84;  // the plot's top and bottom, in % of the height
  double low = values[0].second, high = values[0].second;
  for (const auto& [t, v] : values) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  // A current's scale reaches equally far on both sides of zero, so slack water lies halfway down
  // the plot: values from -1 to 2 give a scale from -2 to 2.
  if (!tide) {
    const double reach = std::max(std::fabs(low), std::fabs(high));
    low = -reach;
    high = reach;
  }
  // A flat day would make plot_y divide by zero; it gets a scale one unit high instead.
  if (high - low < 1e-9) high = low + 1;
  // Leaves 8% of free space above and below, so the curve does not touch the plot's edges. The
  // labels and level lines take the pad off again to get back to the values themselves.
  const double pad = (high - low) * 0.08;
  low -= pad;
  high += pad;
  // Across: % of the width; down: % of the height (y) or
  // thousandths of the plot (plot_y, in the stretched curve); along the
  // curve: minutes.
  const auto x = [&](double instant) { return (instant - start) / 86400.0 * 100; };
  // Down from the top, as SVG counts: a scale of 0 to 2 is padded to -0.16 to 2.16, and the value
  // 2 falls at 0.16 / 2.32 * 1000 = 69.0.
  const auto plot_y = [&](double v) { return (high - v) / (high - low) * 1000; };
  // The same place as plot_y in the outer picture: 69.0 thousandths of the 78% between top and
  // bottom, plus 6, is 11.38%. The two must change together, or the marks leave the curve.
  const auto y = [&](double v) { return kTop + plot_y(v) / 1000 * (kBottom - kTop); };
  const auto pct = [](double v) { return number_text(v, 2) + "%"; };
  const auto n = [](double v) { return number_text(v, 1); };
  std::string svg = "<svg class=\"day-curve\" width=\"100%\" height=\"170\" overflow=\"visible\" role=\"img\" aria-labelledby=\"curve-title\">"
                    "<title id=\"curve-title\">Today's curve, " + std::string(tide ? "height" : "current") + " in " +
                    units + ", with a mark at now</title>";
  // The gutter: the day's highest and lowest values, the units below the
  // highest.
  for (const double v : {high - pad, low + pad})
    svg += "<text class=\"axis\" x=\"-4\" y=\"" + pct(y(v)) + "\" dy=\"4\" text-anchor=\"end\">" + number_text(v, 1) + "</text>";
  svg += "<text class=\"axis\" x=\"-4\" y=\"" + pct(y(high - pad)) + "\" dy=\"19\" text-anchor=\"end\">" + units + "</text>";
  // Hours every 6, the lines of the highest and lowest values, the zero of
  // a current.
  for (int h = 0; h <= 24; h += 6) {
    // The hours are evenly spaced, 6:00 at 25% and 18:00 at 75%. The first and last labels are
    // anchored at their inner side, so they do not run past the picture's edges.
    const std::string px = pct(h / 24.0 * 100);
    svg += "<line class=\"grid\" x1=\"" + px + "\" y1=\"" + pct(kTop) + "\" x2=\"" + px + "\" y2=\"" + pct(kBottom) +
           "\"/><text class=\"axis\" x=\"" + px + "\" y=\"100%\" dy=\"-7\" text-anchor=\"" +
           (h == 0 ? "start" : h == 24 ? "end" : "middle") + "\">" + (h < 10 ? "0" : "") + std::to_string(h) + ":00</text>";
  }
  for (const double v : {high - pad, low + pad})
    svg += "<line class=\"level\" x1=\"0\" y1=\"" + pct(y(v)) + "\" x2=\"100%\" y2=\"" + pct(y(v)) + "\"/>";
  if (!tide)
    svg += "<line class=\"zero\" x1=\"0\" y1=\"" + pct(y(0)) + "\" x2=\"100%\" y2=\"" + pct(y(0)) + "\"/>";
  std::string line;
  for (size_t i = 0; i < values.size(); ++i)
    line += (i ? "L" : "M") + n((values[i].first - start) / 60) + " " + n(plot_y(values[i].second));
  // The area under a tide is filled down to the plot's bottom; that of a current to its zero line,
  // so that flood lies above it and ebb below.
  const double base = tide ? 1000 : plot_y(0);
  // The box is 1440 wide, a day's minutes, and 1000 high, the range of plot_y. Without
  // preserveAspectRatio none it would keep its proportions and no longer line up with the
  // percentages outside it.
  svg += "<svg class=\"plot\" y=\"" + pct(kTop) + "\" width=\"100%\" height=\"" + pct(kBottom - kTop) +
         "\" viewBox=\"0 0 1440 1000\" preserveAspectRatio=\"none\"><path class=\"area\" d=\"" + line + "L" +
         n((values.back().first - start) / 60) + " " + n(base) + "L" + n((values.front().first - start) / 60) + " " + n(base) +
         "Z\"/><path class=\"line\" vector-effect=\"non-scaling-stroke\" d=\"" + line + "\"/></svg>";
  // The mark appears only when the day drawn contains now, as a page may start on another date.
  if (now >= start && now <= start + 86400) {
    // The value now, on the curve: the nearest sample's.
    const auto near = std::min_element(values.begin(), values.end(), [&](const auto& a, const auto& b) {
      return std::fabs(a.first - now) < std::fabs(b.first - now);
    });
    // The mark stands at the exact time while its height is the nearest sample's; with samples
    // every 10 minutes that one is at most 5 minutes away. At noon it stands at 50%.
    const double at = x(now);
    // 88% of the day is shortly after 21:07; from there a label on the right could run out of the
    // picture.
    const bool late = at > 88;  // the label on the mark's left near the end of the day
    svg += "<line class=\"now\" x1=\"" + pct(at) + "\" y1=\"" + pct(kTop) + "\" x2=\"" + pct(at) + "\" y2=\"" +
           pct(kBottom) + "\"/><circle class=\"now\" cx=\"" + pct(at) + "\" cy=\"" + pct(y(near->second)) +
           "\" r=\"4\"/><text class=\"now-label\" x=\"" + pct(at) + "\" dx=\"" + (late ? "-5" : "5") + "\" y=\"" +
           pct(kTop) + "\" dy=\"10\"" + (late ? " text-anchor=\"end\"" : "") + ">now</text>";
  }
  return svg + "</svg>";
}

// Returns the page's content from its heading on, without the document around it. The listing
// gives the names and licence, the loaded station the constants and details for the computing.
// Throws RequestError for a range that is too long.
std::string station_page(const Directory& directory, const Listing& listing, const Target& t,
                         TimedCache<std::string>& curves) {
  const Listing* const l = &listing;
  const auto loaded = directory.station(*l);
  const reports::Job week = report_job(Report::HighsLows, *loaded, t);
  // Both ends count, so days 100 to 106 are 7 days. The test stands before any report is computed,
  // so that an overlong range costs no work.
  if (week.end.JD - week.start.JD + 1 > kMaxPageDays)
    throw RequestError(400, "a page shows at most " + std::to_string(kMaxPageDays) +
                                " days; the API gives up to a year of highs and lows");
  // Made from the same target but not its range: the value now is shown whatever days are asked
  // for.
  const reports::Job now_report = now_job(*loaded, t);
  const reports::Result now_result = reports::compute(now_report);
  // The range's events: the highs and lows with slack water, sun and moon.
  reports::Job events = week;
  events.report = Report::Events;
  events.events.slack = events.events.sun = events.events.moon = true;
  const std::vector<Row> event_rows = reports::compute(events).rows;
  const Station shown = reports::report_station(events);
  const std::string units = reports::units_of(shown);
  const bool tide = loaded->station.KTIDTYP == 0;
  const std::string from = reports::iso_date(week.start), to = reports::iso_date(week.end);
  // Every table must get its dates and minutes through the events' own clock, since the rows are
  // sorted into days by comparing these dates with from and to.
  const auto time_of = [&](const Row& r) { return date_and_minute(reports::iso_time(r.instant, events.clock, events.start.CAL)); };
  const std::string clock = clock_name(week.clock);

  // The first row of the Now report is the present moment itself; the rows after it are the coming
  // events.
  const double now_instant = now_result.rows.empty() ? 0 : now_result.rows[0].instant;
  // The first day's curve from a value every 10 minutes, the same for the
  // minute.
  Target series;
  // Taken in a fixed order, so that addresses with the same switches in another order share one
  // kept curve.
  for (const char* name : {"tz", "units", "datum"})
    if (const auto value = t.param(name)) series.query.emplace_back(name, *value);
  // The key holds whatever changes the picture: station, first day, switches and the minute of the
  // mark. Anything new that the drawing depends on must be added, or one request would get
  // another's curve. The key is complete before the function runs, so the parameters added inside
  // it are not part of it.
  const std::string curve = *curves.get(
      l->id + "\n" + from + "\n" + query_with(series, {}) + "\n" + std::to_string(static_cast<long long>(now_instant / 60)), [&] {
        series.query.emplace_back("time", from + "T00:00");
        series.query.emplace_back("every", "10");
        // 145 values at 10 minutes span 144 steps, or 1440 minutes: both midnights are included
        // and the line reaches the right edge.
        series.query.emplace_back("count", "145");
        const reports::Job day = report_job(Report::At, *loaded, series);
        std::vector<std::pair<double, double>> values;
        // A value that is not finite is left out, since it would spoil the scale and cannot be
        // written in a path.
        for (const Row& r : reports::compute(day).rows)
          if (std::isfinite(r.value)) values.emplace_back(r.instant, r.value);
        return day_curve_svg(values, values.empty() ? 0 : values.front().first, now_instant, units, tide);
      });

  const std::string place = l->place;
  std::string body = "<h1 id=\"station-name\">" + html_escape(l->name) + "</h1><p class=\"place\">" +
                     html_escape((place.empty() ? "" : place + " · ") + l->kind + (l->subordinate ? ", subordinate" : "")) +
                     " <button type=\"button\" id=\"favourite\" hidden aria-pressed=\"false\" data-id=\"" +
                     html_escape(l->id) + "\" data-name=\"" + html_escape(l->name) + "\" data-place=\"" +
                     html_escape(place) + "\">☆ Keep</button> <button type=\"button\" id=\"share\" hidden>Share</button>"
                     "<span id=\"share-status\" class=\"note\" role=\"status\"></span></p>";

  // Now, and today.
  body += "<section id=\"now\" aria-label=\"Now and today\">";
  if (!now_result.rows.empty()) {
    const Row& first = now_result.rows[0];
    const cli::json now = reports::json_report(now_report, now_result);
    // The state's words are taken from the JSON form of the same result, so page and API say the
    // same; a row without a state gives an empty text.
    const std::string state = now["rows"][0].value("state", "");
    const auto [date, minute] = date_and_minute(reports::iso_time(first.instant, now_report.clock, now_report.start.CAL));
    body += "<p class=\"now-value\"><strong id=\"now-value\">" + number_text(first.value, tide ? 1 : 2) + " " + units +
            "</strong> <span id=\"now-state\">" + html_escape(state) + "</span> <span class=\"note\">at <time id=\"now-time\">" +
            minute + "</time></span></p><p class=\"next\">";
    // Starts at 1, after the present moment. A figure follows only for water events that have one;
    // slack water shows its time alone.
    for (size_t i = 1; i < now_result.rows.size(); ++i) {
      const Row& r = now_result.rows[i];
      const auto [d, m] = date_and_minute(reports::iso_time(r.instant, now_report.clock, now_report.start.CAL));
      body += std::string(i > 1 ? " · " : "Next: ") + html_escape(event_name(r.kind)) + " " + m +
              (reports::has_value(r.kind) && is_water(r.kind) && r.kind != Kind::SlackBeforeEbb &&
                       r.kind != Kind::SlackBeforeFlood
                   ? " (" + number_text(reports::told_value(r), tide ? 1 : 2) + " " + units + ")"
                   : "");
    }
    body += "</p>";
  }
  body += "<div class=\"curve\">" + curve + "</div>";
  body += "<h2 id=\"today-heading\">" + std::string(from == reports::iso_date(now_report.start) ? "Today" : short_date(from)) +
          ", " + short_date(from) + "</h2><table id=\"today\" aria-labelledby=\"today-heading\"><tbody>";
  std::string sky;
  for (const Row& r : event_rows) {
    const auto [date, minute] = time_of(r);
    // The rows cover the whole range, and this table is for its first day only.
    if (date != from) continue;
    // Water events become rows at once; the sun's are gathered in one line for below the table.
    // Polar day and night have no moment, so their time is left out.
    if (is_water(r.kind)) {
      body += std::string("<tr class=\"") + reports::kind_name(r.kind) + "\"><td>" + minute + "</td><td>" +
              html_escape(event_name(r.kind)) + "</td><td class=\"num\">" +
              (r.kind == Kind::SlackBeforeEbb || r.kind == Kind::SlackBeforeFlood ? std::string()
                                                                                   : number_text(reports::told_value(r), tide ? 1 : 2) + " " + units) +
              "</td></tr>";
    } else if (r.kind == Kind::Sunrise || r.kind == Kind::Sunset || r.kind == Kind::PolarDay || r.kind == Kind::PolarNight) {
      sky += (sky.empty() ? "" : " · ") + event_name(r.kind) + (r.kind == Kind::PolarDay || r.kind == Kind::PolarNight ? "" : " " + minute);
    }
  }
  body += "</tbody></table>";
  // The moon now: its phase and how much of it is lit.
  const sky::MoonLight moon = sky::moon_light(now_instant / 86400.0 + 2440587.5);
  body += "<p id=\"sky\">" + html_escape(sky) + (sky.empty() ? "" : " · ") + "Moon: " + sky::moon_phase_name(moon) + ", " +
          std::to_string(static_cast<int>(std::lround(moon.illuminated * 100))) + "% lit</p></section>";

  // The week, one event a row.
  const bool default_range = !t.param("from") && !t.param("to");
  body += "<section id=\"week\"><h2>" + std::string(default_range ? "The next seven days" : "From " + short_date(from) + " to " + short_date(to)) +
          "</h2><table id=\"week-table\"><thead><tr><th scope=\"col\">Day</th><th scope=\"col\">Time</th><th scope=\"col\">" +
          (tide ? "Tide" : "Current") + "</th><th scope=\"col\" class=\"num\">" +
          (tide ? "Height (" + units + (week.details.datum.empty() ? "" : " above " + html_escape(week.details.datum)) + ")"
                : "Speed (" + units + ")") +
          "</th></tr></thead><tbody>";
  std::string last_date;
  for (const Row& r : event_rows) {
    const auto [date, minute] = time_of(r);
    // Dates written year first sort as text in order of time, so 2027-01-08 is greater than
    // 2027-01-07. Leaving the loop here relies on the rows being in order of time.
    if (date > to) break;  // the closing extreme after the range
    // The sun's events stay out of this table; of the sky's, only the four phases of the moon are
    // kept.
    if (!is_water(r.kind) && r.kind != Kind::NewMoon && r.kind != Kind::FirstQuarter && r.kind != Kind::FullMoon &&
        r.kind != Kind::LastQuarter)
      continue;
    // Only the first row of a date shows it and gets the class day. last_date is set for shown
    // rows alone, so a skipped event cannot take the date from the row after it.
    body += std::string("<tr class=\"") + reports::kind_name(r.kind) + (date == last_date ? "" : " day") + "\"><td>" +
            (date == last_date ? "" : short_date(date)) + "</td><td>" + minute + "</td><td>" + html_escape(event_name(r.kind, true)) +
            "</td><td class=\"num\">" +
            (reports::has_value(r.kind) && r.kind != Kind::SlackBeforeEbb && r.kind != Kind::SlackBeforeFlood
                 ? number_text(reports::told_value(r), tide ? 1 : 2)
                 : std::string()) +
            "</td></tr>";
    last_date = date;
  }
  body += "</tbody></table><p class=\"note\" id=\"shown-as\">" +
          html_escape(tide ? reports::datum_words(week) : std::string("speeds in knots, flood positive")) +
          "; times " + html_escape(clock) + ".</p></section>";

  // The switches: units, datum and clock, keeping the range.
  body += "<section id=\"settings\"><h2>Show in</h2><form id=\"switches\" class=\"box\" method=\"get\" action=\"/station/" +
          html_escape(l->id) + "\"><div class=\"row\">";
  // Sending a GET form replaces the address's query by the form's fields, so the range must travel
  // as hidden ones. It is added only where the address had it: a page without a fixed range stays
  // so.
  if (t.param("from")) body += "<input type=\"hidden\" name=\"from\" value=\"" + html_escape(from) + "\">";
  if (t.param("to")) body += "<input type=\"hidden\" name=\"to\" value=\"" + html_escape(to) + "\">";
  body += units_and_datum_switches(week, t);
  body += select("Clock", "tz", t.param("tz").value_or("station"),
                 {{"station", "the station's"}, {"standard", "standard time"}, {"utc", "UTC"}}) +
          "<button type=\"submit\">Show</button></div></form>";
  body += "<form id=\"range\" class=\"box\" method=\"get\" action=\"/station/" + html_escape(l->id) +
          "\"><div class=\"row\"><label>From <input type=\"date\" name=\"from\" value=\"" + html_escape(from) +
          "\"></label><label>To <input type=\"date\" name=\"to\" value=\"" + html_escape(to) + "\"></label>";
  // The other way round: the range's form carries the switches along, or choosing new dates would
  // reset them.
  for (const char* name : {"units", "datum", "tz"})
    if (const auto v = t.param(name)) body += "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" + html_escape(*v) + "\">";
  body += "<button type=\"submit\">Show</button></div><p class=\"note\">At most " + std::to_string(kMaxPageDays) +
          " days. This page's address holds its range, units, datum and clock: share it as it is.</p></form></section>";

  // The station: position, a subordinate's reference and offsets, a
  // current's directions.
  body += "<section id=\"station\"><h2>The station</h2><dl class=\"facts\">";
  // The text goes in as HTML, so each caller escapes its own values; this is what lets the
  // reference be a link.
  const auto fact = [&](const char* name, const std::string& html) {
    body += "<dt>" + std::string(name) + "</dt><dd>" + html + "</dd>";
  };
  if (l->latitude && l->longitude)
    fact("Position", html_escape(degrees(*l->latitude, 'N', 'S') + ", " + degrees(*l->longitude, 'E', 'W')));
  fact("Datum", html_escape(datum_text(week)));
  if (const std::string credit = catalog::credit_line(loaded->details.license); !credit.empty())
    fact("Credit", html_escape(credit));
  const catalog::StationDetails& details = loaded->details;
  if (details.flood_direction || details.ebb_direction) {
    std::string directions;
    if (details.flood_direction) directions += "flood " + std::to_string(*details.flood_direction) + "° true";
    if (details.ebb_direction) directions += std::string(directions.empty() ? "" : ", ") + "ebb " + std::to_string(*details.ebb_direction) + "° true";
    fact("Directions", html_escape(directions));
  }
  if (details.offsets) {
    const Listing* ref = nullptr;
    // A key starting with # holds a station's id after that sign. When the directory finds it, the
    // reference is a link; otherwise its name stands as plain text.
    if (details.reference_key.starts_with("#")) ref = directory.find(std::string_view(details.reference_key).substr(1));
    fact("Reference", ref ? "<a id=\"reference\" href=\"/station/" + html_escape(ref->id) + "\">" + html_escape(ref->name) + "</a>"
                          : html_escape(details.reference_name));
    const catalog::SubordinateOffsets& o = *details.offsets;
    // The offsets are either all ratios or all additions, as ratio() tells: 1.05 gives × 1.05, and
    // -0.3 gives −0.30 with the units. The sign is written apart from the figure, hence the fabs.
    const auto height = [&](double ratio, double add) {
      return o.ratio() ? "× " + number_text(ratio, 2) : (add >= 0 ? "+" : "−") + number_text(std::fabs(add), 2) + " " + units;
    };
    std::string text = std::string(tide ? "high water " : "max flood ") + minutes_text(o.high_minutes) + ", " +
                       height(o.high_ratio, o.high_add) + "; " + (tide ? "low water " : "max ebb ") +
                       minutes_text(o.low_minutes) + ", " + height(o.low_ratio, o.low_add);
    // The slack offsets are optional, and one that is absent is not mentioned, rather than shown
    // as 0 min.
    if (o.slack_flood_minutes) text += "; slack before flood " + minutes_text(*o.slack_flood_minutes);
    if (o.slack_ebb_minutes) text += "; slack before ebb " + minutes_text(*o.slack_ebb_minutes);
    fact("Offsets", html_escape(text));
  }
  body += "</dl></section>";

  // The tidal datums, computed from the constants beside those the source
  // gives, folded (computed once a station and kept).
  if (tide) {
    // In the page's units above the page's datum, as its heights.
    const cli::json d = reports::datums_json(week);
    body += "<details id=\"datums\"><summary>Tidal datums (" + html_escape(d["units"].get<std::string>()) + " above " +
            html_escape(d["above"].get<std::string>()) + ")</summary><table class=\"datums\"><thead><tr>"
            "<th scope=\"col\">Datum</th><th scope=\"col\">Computed " +
            std::to_string(d["epoch"]["first_year"].get<int>()) + "–" + std::to_string(d["epoch"]["last_year"].get<int>()) +
            "</th><th scope=\"col\">Source's</th><th scope=\"col\">Difference</th></tr></thead><tbody>";
    for (const cli::json& e : d["datums"]) {
      // A datum may lack a computed or a given height; the null becomes an empty cell, so that it
      // cannot be taken for a height of 0.00.
      const auto cell = [](const cli::json& v) { return v.is_null() ? std::string() : number_text(v.get<double>(), 2); };
      body += "<tr><th scope=\"row\"><abbr title=\"" + html_escape(e["description"].get<std::string>()) + "\">" +
              html_escape(e["name"].get<std::string>()) + "</abbr></th><td>" + cell(e["computed"]) + "</td><td>" +
              cell(e["given"]) + (e["source"].is_null() ? "" : " <span class=\"note\">" + html_escape(e["source"].get<std::string>()) + "</span>") +
              "</td><td>" + cell(e["difference"]) + "</td></tr>";
    }
    body += "</tbody></table><p class=\"note\">" + html_escape(d["spring_neap_rule"].get<std::string>()) + ".</p></details>";
  }

  // The same as data.
  const std::string api_base = "/api/stations/" + l->id;
  // The links repeat the page's query, so the files cover the same range with the same switches.
  // The hourly link drops to and keeps the rest.
  const std::string q = query_with(t, {});
  body += "<section id=\"downloads\"><h2>The same as data</h2><ul class=\"links\">"
          "<li><a id=\"csv\" href=\"" + html_escape(api_base + "/extremes.csv" + q) + "\">CSV</a></li>"
          "<li><a id=\"json\" href=\"" + html_escape(api_base + "/extremes" + q) + "\">JSON</a></li>"
          "<li><a id=\"ics\" href=\"" + html_escape(api_base + "/events.ics" + q) + "\">iCalendar (tides, sun and moon)</a></li>"
          "<li><a href=\"" + html_escape(api_base + "/hourly.csv" + query_with(t, {{"to", ""}})) + "\">Hourly values (CSV)</a></li>"
          "<li><a href=\"" + html_escape(api_base + "/plot.svg" + q) + "\">The week's curve (SVG)</a></li>" +
          std::string(tide ? "<li><a id=\"datums-json\" href=\"" + html_escape(api_base + "/datums") + "\">Tidal datums (JSON)</a></li>" : "") +
          "</ul></section>";

  // The source and licence, folded, the licence's name in sight.
  body += "<details id=\"attribution\"><summary>Source and licence: <span id=\"licence\">" +
          html_escape(l->licence.empty() ? "not stated" : l->licence) +
          "</span></summary><p>" + html_escape(l->source) + "</p></details>";
  return body;
}

}  // namespace web
