// The reading of a record's text.
#include "engine/analysis/record_reader.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace analysis {

namespace {

// Turns delimited text into parallel arrays of times, values and source line numbers, one entry
// for each sample kept. read_record walks the text once: the first line that is neither blank nor
// a comment settles the separator and, through its header or the lack of one, the columns; later
// lines go through parse_iso_time and value_of. Speed and direction become east and north
// components on the way. Bad input throws RecordError, while a gap is counted and dropped. The
// order of the times is left to check_increasing, which read_record does not call.
constexpr double kPi = 3.14159265358979323846;

// Quotes go as well as blanks, and so does the carriage return of a CRLF line end. The result is a
// view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '"')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '"')) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only, whatever the locale; the bytes of other characters pass through as
// they are.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Digits at s[at, at + count) as a number; -1 when any is no digit.
int digits(std::string_view s, std::size_t at, std::size_t count) {
  // Running off the end also gives -1, which lets parse_iso_time probe fixed positions before it
  // has checked the length.
  if (at + count > s.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

std::optional<double> number(std::string_view s) {
  s = trimmed(s);
  // std::from_chars takes no leading plus sign, so it is removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole field must be used up: "1.5m" is refused rather than read as 1.5.
  if (error != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// A value field: a number, or a gap (empty, NaN, the missing marker).
enum class Field { Value, Gap, Bad };
// Writes v only when it returns Field::Value; for a gap or a bad field the caller's variable keeps
// what it held.
Field value_of(std::string_view text, const ReadOptions& o, double& v) {
  text = trimmed(text);
  if (text.empty()) return Field::Gap;
  const std::string l = lower(text);
  if (l == "nan" || l == "-nan" || l == "na" || l == "null") return Field::Gap;
  const std::optional<double> n = number(text);
  // std::from_chars also accepts "inf", which is refused here.
  if (!n || !std::isfinite(*n)) return Field::Bad;
  // Compared as numbers, not as text, so a marker of -999 also matches "-999.0".
  if (o.missing && *n == *o.missing) return Field::Gap;
  v = *n;
  return Field::Value;
}

// Commas inside quotes do not split, and the quotes stay in the fields for trimmed to remove:
// "a,b",1 gives two fields. Two commas in a row, or one at the end, give an empty field, so the
// columns after a gap keep their numbers.
std::vector<std::string_view> split_csv(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ',' && !quoted) {
      out.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(line.substr(start));
  return out;
}

// A run of blanks is one separator, so an empty field cannot occur here; a gap needs a word such
// as NaN or the missing marker to hold its column.
std::vector<std::string_view> split_blanks(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// "hh:mm" or "hh:mm:ss...", alone: the second half of a date and a time in
// two columns.
bool is_time_of_day(std::string_view s) {
  return s.size() >= 5 && digits(s, 0, 2) >= 0 && s[2] == ':' && digits(s, 3, 2) >= 0;
}

// The columns a record's header names.
struct Columns {
  // Stays 0 when no header name mentions a time or date, so the first column is then taken as the
  // time.
  std::size_t time = 0;
  std::optional<std::size_t> value, u, v, speed, direction;
};

bool has(const std::string& name, std::string_view part) { return name.find(part) != std::string::npos; }
// Takes the bare name or the name followed by a space, underscore or bracket: "u (m/s)" is named
// "u", "uncertainty" is not. Names must already be in lower case.
bool named(const std::string& name, std::string_view first) {
  return name == first || name.rfind(std::string(first) + " ", 0) == 0 || name.rfind(std::string(first) + "_", 0) == 0 ||
         name.rfind(std::string(first) + "(", 0) == 0 || name.rfind(std::string(first) + "[", 0) == 0;
}

// Picks one layout in a fixed order of preference: a u and v pair, then speed with direction, then
// a single value. Only one of u and v is an error, even when speed and direction are present too.
Columns columns_of(const std::vector<std::string>& names, int line) {
  Columns c;
  bool time_found = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    if (!time_found && (has(n, "time") || has(n, "date"))) {
      c.time = i;
      time_found = true;
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i == c.time) continue;
    const std::string& n = names[i];
    // The else chain gives a column at most one role, and each role keeps the first column that
    // fits it.
    if (!c.u && (named(n, "u") || has(n, "east"))) c.u = i;
    else if (!c.v && (named(n, "v") || has(n, "north"))) c.v = i;
    else if (!c.speed && (has(n, "speed") || named(n, "spd"))) c.speed = i;
    else if (!c.direction && (has(n, "direction") || named(n, "dir"))) c.direction = i;
  }
  if (c.u && c.v) return c;
  if (c.u || c.v) throw RecordError(line, "the header names " + std::string(c.u ? "u" : "v") + " without " + (c.u ? "v" : "u"));
  if (c.speed && c.direction) return c;
  c.u.reset(), c.v.reset();
  // A level: a column named for one, else the first after the time.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    if (i != c.time && (has(n, "level") || has(n, "height") || has(n, "elev") || has(n, "value") || n == "wl" ||
                        has(n, "sea"))) {
      c.value = i;
      break;
    }
  }
  if (!c.value) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (i != c.time) {
        c.value = i;
        break;
      }
  }
  if (!c.value) throw RecordError(line, "the header names no value column beside the time");
  // A speed or direction without its partner must be cleared, because read_record takes a set
  // speed to mean a current. With a header of time and speed alone, the speed column is read as a
  // plain value.
  c.speed.reset(), c.direction.reset();
  return c;
}

}  // namespace

// Returns seconds since 1970-01-01 00:00 UTC. When the text carries no zone, naive is true and the
// clock time is counted as if it were UTC.
std::optional<double> parse_iso_time(std::string_view s, bool& naive) {
  s = trimmed(s);
  const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
  // The length test stands before s[4] and s[7] so that the indexing stays inside the text; 16
  // characters reach just to the minutes, as in 2010-01-31T05:00.
  if (year < 0 || month < 0 || day < 0 || s.size() < 16 || s[4] != '-' || s[7] != '-') return std::nullopt;
  if (s[10] != 'T' && s[10] != ' ' && s[10] != 't') return std::nullopt;
  const int hour = digits(s, 11, 2), minute = digits(s, 14, 2);
  if (hour < 0 || minute < 0 || s[13] != ':') return std::nullopt;
  std::size_t at = 16;
  double second = 0;
  if (at < s.size() && s[at] == ':') {
    const int whole = digits(s, at + 1, 2);
    if (whole < 0) return std::nullopt;
    second = whole;
    at += 3;
    if (at < s.size() && (s[at] == '.' || s[at] == ',')) {
      double scale = 0.1;
      ++at;
      const std::size_t first = at;
      while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        // Each digit counts a tenth of the one before: ".25" adds 0.2, then 0.05.
        second += (s[at] - '0') * scale;
        scale /= 10;
        ++at;
      }
      if (at == first || at - first > 9) return std::nullopt;
    }
  }
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // date.ok() refuses days such as 30 February. Seconds from 60 up to 61 are let through for a
  // leap second, so 23:59:60 gets the same value as 00:00:00 of the next day.
  if (!date.ok() || hour > 23 || minute > 59 || second >= 61) return std::nullopt;
  double offset = 0;
  naive = true;
  if (at < s.size()) {
    const char sign = s[at];
    if ((sign == 'Z' || sign == 'z') && at + 1 == s.size()) {
      naive = false;
    } else if (sign == '+' || sign == '-') {
      const int oh = digits(s, at + 1, 2);
      int om = 0;
      std::size_t end = at + 3;
      // The colon is optional and so are the minutes: +01, +0100 and +01:00 all give 3600 seconds.
      // Anything after them is refused by the test of end below.
      if (end < s.size() && s[end] == ':') ++end;
      if (end < s.size()) {
        om = digits(s, end, 2);
        end += 2;
      }
      if (oh < 0 || om < 0 || oh > 23 || om > 59 || end != s.size()) return std::nullopt;
      offset = (sign == '+' ? 1 : -1) * (oh * 3600.0 + om * 60.0);
      naive = false;
    } else {
      return std::nullopt;
    }
  }
  const double days = static_cast<double>(std::chrono::sys_days(date).time_since_epoch().count());
  // Local time is ahead of UTC for a positive offset, so the offset is subtracted: 05:00+01:00 is
  // 04:00 UTC.
  return days * 86400 + hour * 3600.0 + minute * 60.0 + second - offset;
}

// For a level u holds the value itself and v is empty, so v may be read only when current is set.
// A size equal to largest passes, and the first one beyond it throws.
void check_largest(const ObservedRecord& r, double largest) {
  for (std::size_t i = 0; i < r.u.size(); ++i) {
    const double size = r.current ? std::hypot(r.u[i], r.v[i]) : std::fabs(r.u[i]);
    if (size > largest) {
      char text[64];
      std::snprintf(text, sizeof text, "%g", size);
      throw RecordError(r.line[i], std::string("the ") + (r.current ? "speed " : "value ") + text +
                                       " is beyond any tide (more than " + std::to_string(static_cast<long long>(largest)) +
                                       " in the record's units)");
    }
  }
}

// Comparing neighbours is enough to prove the whole sequence strictly increasing. Both vectors
// must run in step, since line[i] names the source of seconds[i].
void check_increasing(const std::vector<double>& seconds, const std::vector<int>& line) {
  for (std::size_t i = 1; i < seconds.size(); ++i) {
    if (seconds[i] == seconds[i - 1])
      throw RecordError(line[i], "its time repeats the time of line " + std::to_string(line[i - 1]));
    if (seconds[i] < seconds[i - 1])
      throw RecordError(line[i], "its time is before the time of line " + std::to_string(line[i - 1]) +
                                     ": the times must be in increasing order");
  }
}

// Returns empty arrays, without throwing, when the text holds no samples. A line with a gap is
// left out whole, so neighbouring entries need not be one time step apart.
ObservedRecord read_record(std::string_view text, const ReadOptions& o) {
  ObservedRecord r;
  std::optional<Columns> columns;
  bool csv = false, decided = false;
  std::size_t at = 0;
  int number_of_line = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number_of_line;
    if (static_cast<std::size_t>(number_of_line) > o.most_lines)
      throw RecordError(0, "the record has more than " + std::to_string(o.most_lines) + " lines");
    if (line.size() > o.longest_line)
      throw RecordError(number_of_line, "longer than " + std::to_string(o.longest_line) + " characters");
    // A UTF-8 byte order mark would otherwise stick to the first field, and a time there would not
    // parse and be taken for a header.
    if (number_of_line == 1 && line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (line.find('\0') != std::string_view::npos) throw RecordError(number_of_line, "a NUL character: not a text record");
    const std::string_view bare = trimmed(line);
    // Skipped before the separator is chosen, so a comma in a leading comment does not make the
    // record CSV.
    if (bare.empty() || bare.front() == '#') continue;
    if (!decided) {
      csv = line.find(',') != std::string_view::npos;
      r.form = csv ? "csv" : "columns";
      decided = true;
    }
    std::vector<std::string_view> fields = csv ? split_csv(line) : split_blanks(line);
    // A date and a time in two columns are one time.
    std::string joined;
    // The date must be 10 characters, as in 2010-01-31; followed by a field 05:00 it becomes
    // 2010-01-31T05:00. Both are trimmed because split_csv leaves quotes on.
    if (fields.size() >= 2 && !is_time_of_day(fields[0]) && is_time_of_day(trimmed(fields[1])) &&
        trimmed(fields[0]).size() == 10) {
      joined = std::string(trimmed(fields[0])) + "T" + std::string(trimmed(fields[1]));
    }
    if (!columns) {
      bool naive = false;
      // A joined date and time counts as data even if it does not parse, so a wrong date is
      // reported below instead of passing for a header.
      const bool data = parse_iso_time(fields[0], naive).has_value() || !joined.empty();
      if (!data) {
        // The header.
        std::vector<std::string> names;
        for (std::string_view f : fields) names.push_back(lower(trimmed(f)));
        // Changes the reported form only; the columns are still found by name and the lines split
        // as CSV.
        if (csv && !names.empty() && names[0] == "date time") r.form = "noaa";
        columns = columns_of(names, number_of_line);
        const std::optional<std::size_t> used[] = {columns->time, columns->value, columns->u,
                                                   columns->v,    columns->speed, columns->direction};
        // Names are kept in their original case and in the order of the roles, not of the file.
        for (const std::optional<std::size_t>& i : used)
          if (i) r.columns.push_back(std::string(trimmed(fields[*i])));
        continue;
      }
      // No header: the time, then one value (a level) or two (u and v).
      const std::size_t values = fields.size() - (joined.empty() ? 1 : 2);
      Columns c;
      if (values == 1) c.value = 1;
      else if (values == 2) c.u = 1, c.v = 2;
      else throw RecordError(number_of_line, "without a header a line holds a time and one value (a level) or two (u and v)");
      columns = c;
    }
    // Fields of a joined date and time count as one.
    std::vector<std::string_view> f;
    if (!joined.empty()) {
      // This element is a view of joined, which must therefore live as long as f does.
      f.push_back(joined);
      f.insert(f.end(), fields.begin() + 2, fields.end());
    } else {
      f = fields;
    }
    const Columns& c = *columns;
    r.current = c.u.has_value() || c.speed.has_value();
    if (r.current && c.speed && o.direction == DirectionConvention::Unknown)
      throw RecordError(0, "the record gives speed and direction: say whether the direction is where the current "
                           "goes (--direction-to) or where it comes from (--direction-from)");
    const std::size_t needed =
        1 + std::max({c.time, c.value.value_or(0), c.u.value_or(0), c.v.value_or(0), c.speed.value_or(0),
                      c.direction.value_or(0)});
    // Only the columns in use have to be there; further fields on the line are ignored.
    if (f.size() < needed)
      throw RecordError(number_of_line, std::to_string(f.size()) + " columns where the record has " + std::to_string(needed));
    bool naive = false;
    const std::optional<double> t = parse_iso_time(f[c.time], naive);
    if (!t)
      throw RecordError(number_of_line, "\"" + std::string(trimmed(f[c.time]).substr(0, 40)) +
                                            "\" is not an ISO 8601 time (2010-01-31T05:00:00Z)");
    const auto value = [&](std::size_t column, const char* what, double& v) {
      const Field k = value_of(f[column], o, v);
      if (k == Field::Bad)
        throw RecordError(number_of_line, std::string(what) + " \"" + std::string(trimmed(f[column]).substr(0, 40)) +
                                              "\" is not a number");
      return k == Field::Value;
    };
    double a = 0, b = 0;
    bool present = true;
    if (c.value) {
      present = value(*c.value, "the value", a);
    } else if (c.u) {
      present = value(*c.u, "u", a);
      // The call stands before "&& present" so that v is examined even when u is a gap, and bad
      // text in it still throws.
      present = value(*c.v, "v", b) && present;
    } else {
      double speed = 0, direction = 0;
      present = value(*c.speed, "the speed", speed);
      present = value(*c.direction, "the direction", direction) && present;
      if (present) {
        if (speed < 0) throw RecordError(number_of_line, "a speed below 0");
        // Compass degrees, clockwise from north, of where the current goes.
        const double to = o.direction == DirectionConvention::From ? direction + 180 : direction;
        a = speed * std::sin(to * kPi / 180);
        b = speed * std::cos(to * kPi / 180);
      }
    }
    // One missing component drops both, and the line counts as a single gap. Its time has been
    // parsed by now, so a bad time throws even on a gap line.
    if (!present) {
      ++r.gaps;
      continue;
    }
    r.seconds.push_back(*t);
    r.naive.push_back(naive ? 1 : 0);
    r.u.push_back(a);
    // v stays empty for a level, while seconds, naive, u and line grow together and share one
    // index.
    if (r.current) r.v.push_back(b);
    r.line.push_back(number_of_line);
  }
  // Runs after the last line, so a format error anywhere in the text is reported ahead of a value
  // that is too large.
  check_largest(r, o.largest);
  return r;
}

}  // namespace analysis
