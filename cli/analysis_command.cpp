// The analysis command: options, the record read and its times made
// instants, the fit, and its forms.
#include "cli/analysis_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "base/constituent_names.h"
#include "catalog/station_import.h"
#include "catalog/text.h"
#include "catalog/time_zone.h"
#include "cli/catalog_commands.h"
#include "cli/csv_json.h"
#include "queries/times.h"
#include "engine/analysis/rayleigh.h"
#include "engine/analysis/record_reader.h"
#include "stationfile/dosfiles.h"

namespace analysis_cli {

namespace fs = std::filesystem;
using cli::json;
using cli::number;
using cli::UsageError;

namespace {

// Turns degrees into radians and back for the trigonometry of the principal axis in
// fitted_station.
constexpr double kPi = 3.14159265358979323846;
// A knot is one nautical mile of 1852 m in 3600 s, about 0.5144 m/s. Dividing metres per second by
// this gives knots, the unit in which fitted_station stores a current.
constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;
// The largest record read whole: the limit of lines times a long line's
// worth, well above a 19-year record of 10-minute values.
constexpr std::uintmax_t kLargestFile = std::uintmax_t{512} << 20;

// The units of a record: metres in each (levels) or metres per second in
// each (currents).
struct Units {
  // The spelling --units takes, and the key units_named looks for.
  const char* name;
  // Tells a current's unit from a level's. run compares it with the kind of record it has read and
  // refuses a mismatch.
  bool current;
  // A value in the record's unit times si is the value in SI: 2 ft are 2 * 0.3048 = 0.6096 m.
  // Dividing an SI limit by si gives that limit in the record's unit.
  double si;  // metres or metres per second in one
};
// These names must stay the same set as the IsMember list of --units in add_options. A name
// allowed there but absent here makes units_named return null, and run uses that pointer at once.
constexpr Units kUnits[] = {{"m", false, 1},     {"ft", false, 0.3048}, {"mm", false, 0.001}, {"cm", false, 0.01},
                            {"m/s", true, 1},    {"kn", true, kMetresPerSecondPerKnot}, {"cm/s", true, 0.01}};
// Beyond these a value is no tide: 100 m of water level, 30 m/s of current.
constexpr double kLargestLevel = 100, kLargestCurrent = 30;

// Matches the exact spelling, case included, and returns null for any other name. The pointer is
// into the static table, so the caller neither owns nor frees it.
const Units* units_named(const std::string& name) {
  for (const Units& u : kUnits)
    if (name == u.name) return &u;
  return nullptr;
}

// Reads the text from the option itself and not from a bound member. An option another command
// added first is bound to that command's variable, so zone_ or name_ would not hold its value.
// Gives the last value when there are several, and an empty string when the option is null or was
// not given.
std::string value_of(const CLI::Option* o) {
  return o && !o->results().empty() ? o->results().back() : std::string();
}
// A null option counts as not given, so this may be asked before add_options has run, or of an
// --import that no command has added.
bool given(const CLI::Option* o) { return o && o->count() > 0; }

std::string file_text(const fs::path& path) {
  std::error_code ec;
  // Looked at first because opening a folder as a stream can succeed on some platforms and fail
  // only at the first read, which would look like an empty record.
  if (fs::is_directory(path, ec)) throw UsageError(path.string() + " is a folder, not a record");
  // The size is a quick refusal before anything is read. When it cannot be had, as for a pipe, ec
  // is set and the check in the loop below takes over.
  const std::uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > kLargestFile)
    throw analysis::RecordError(0, "larger than " + std::to_string(kLargestFile >> 20) + " MB");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("cannot read " + path.string());
  std::string text;
  char buffer[1 << 16];
  // The last block is usually short: read then fails, yet gcount is above 0 and its bytes still
  // count. The next turn reads nothing, gcount is 0 and the loop ends.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Repeats the limit on what has actually arrived, for input whose size was unknown or that
    // grows while it is read. The text can pass the limit by at most one buffer.
    if (text.size() > kLargestFile) throw analysis::RecordError(0, "larger than " + std::to_string(kLargestFile >> 20) + " MB");
  }
  return text;
}

// An instant (JD, UT) as ISO 8601 in UTC, to the second.
std::string utc_text(double jd) {
  // The inverse of the step in run that makes Julian days from Unix seconds. Noon on 2 January
  // 1970 is JD 2440589.0, 1.5 days after the Unix epoch, and so 129600 seconds.
  return reports::iso_time((jd - reports::kUnixEpochJd) * reports::kSecondsPerDay, 0, "GRG");
}

// Picks the largest unit in which the step is a whole number, within a few milliseconds to absorb
// rounding. A step of 0.1 h is no whole hour but 6 whole minutes, so it reads "6 min"; 10 seconds
// is neither and reads "10.0 s".
std::string step_text(double hours) {
  if (std::fabs(hours - std::round(hours)) < 1e-6) return number("%.0f", hours) + " h";
  if (std::fabs(hours * 60 - std::round(hours * 60)) < 1e-4) return number("%.0f", hours * 60) + " min";
  return number("%.1f", hours * 3600) + " s";
}

std::string name_of(int k) { return std::string(sf::any_constituent_name(k)); }

// The table's numbers start above 0, and 0 stands for a name that was not found. Turning it into
// an error here keeps 0 out of the settings.
int constituent_named(const std::string& name) {
  const int k = sf::any_constituent_number_any_case(name);
  if (k == 0) throw UsageError("\"" + name + "\" is not in the constituent table");
  return k;
}

// Empty parts in the middle are kept, but a separator at the very end adds none: "M2,,S2" gives
// three parts, "M2,S2," gives two, and an empty string gives none.
std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, by)) out.push_back(part);
  return out;
}

// Takes the text only as a whole: stod by itself would read "0.27x" as 0.27, so the count of
// characters used must equal the length. Text such as "inf" or "nan", which stod accepts, fails
// the isfinite test. Whatever stod throws for empty or overflowing text ends in the same
// UsageError as the rest.
double number_in(const std::string& text, const std::string& what) {
  try {
    std::size_t used = 0;
    const double v = std::stod(text, &used);
    if (used == text.size() && std::isfinite(v)) return v;
  } catch (const std::exception&) {
  }
  throw UsageError(what + ": \"" + text + "\" is not a number");
}

// Reads the four parts in order: "K2:S2:0.27:-2.5" infers K2 from S2 with a ratio of 0.27 and a
// phase difference of -2.5 degrees. What is returned has known constituents, two different ones,
// and a ratio above 0.
analysis::Inference inference_of(const std::string& text) {
  const std::vector<std::string> parts = split(text, ':');
  if (parts.size() != 4) throw UsageError("--infer takes NAME:REFERENCE:RATIO:PHASE (K2:S2:0.27:-2.5), not \"" + text + "\"");
  analysis::Inference i;
  i.constituent = constituent_named(parts[0]);
  i.reference = constituent_named(parts[1]);
  i.ratio = number_in(parts[2], "--infer's ratio");
  i.phase_deg = number_in(parts[3], "--infer's phase");
  if (!(i.ratio > 0)) throw UsageError("--infer's ratio must be above 0");
  // Compares table numbers and not the texts, so two spellings that lead to one constituent are
  // refused too.
  if (i.constituent == i.reference) throw UsageError("--infer: a constituent cannot be inferred from itself");
  return i;
}

std::string units_label(const std::string& units) { return units; }

// The forms of the results.
std::string text_form(const analysis::Result& r, const std::string& file, const std::string& units) {
  std::ostringstream o;
  o << "Harmonic analysis of " << file << "\n";
  o << "Record: " << r.samples << " values from " << utc_text(r.first_jd) << " to " << utc_text(r.last_jd) << ", every "
    << step_text(r.step_hours) << ", "
    << (r.gaps == 0 ? std::string("no gaps")
                    : std::to_string(r.gaps) + (r.gaps == 1 ? " gap" : " gaps") + " of " + number("%.1f", r.gap_hours) + " h")
    << "\n";
  // An empty list in the settings means that the fit chose the constituents itself. run refuses a
  // --constituents that names none, so an empty list cannot come from a list the user gave.
  const bool chosen = r.settings.constituents.empty();
  o << "Fit: the mean" << (r.settings.trend ? ", a trend" : "") << " and " << r.constants.size() << " constituents"
    << (chosen ? " chosen by the Rayleigh criterion (" + number("%g", r.settings.rayleigh) + ")" : std::string(" as named"))
    << ", " << (r.settings.robust ? "robust (" + std::to_string(r.robust_iterations) + " reweightings)" : "ordinary")
    << " least squares\n";
  const std::string u = units_label(units);
  if (r.current) {
    o << "Mean u " << number("%.4f", r.mean) << " " << u << ", v " << number("%.4f", r.mean_v) << " " << u;
    if (r.settings.trend)
      o << ", trend u " << number("%.4f", r.trend) << ", v " << number("%.4f", r.trend_v) << " " << u << " a year";
    o << " (at " << utc_text(r.reference_jd) << ")\n";
    o << "Principal axis " << number("%.1f", r.principal_axis) << " degrees counterclockwise from east\n";
  } else {
    o << "Mean " << number("%.4f", r.mean) << " " << u << " at " << utc_text(r.reference_jd);
    if (r.settings.trend) o << ", trend " << number("%.4f", r.trend) << " " << u << " a year";
    o << "\n";
  }
  // The fit gives the variance explained as a fraction: 0.9876 prints as 98.76 % here, while
  // json_form writes the fraction itself.
  o << "Residual RMS " << number("%.4f", r.residual_rms) << " " << u << ", variance explained "
    << number("%.2f", 100 * r.variance_explained) << " %\n\n";
  // One row at a time is formatted here. snprintf cuts a longer row at 255 characters and still
  // ends it with a null, so the widths in the formats must leave room within that.
  char line[256];
  if (r.current) {
    o << "Name       Freq (cph)      Major    ± 95 %      Minor    ± 95 %    Incl  ± 95 %   Phase  ± 95 %        SNR\n";
    for (const analysis::Constant& c : r.constants) {
      // The widths here go with the literal heading above, so a column changed in one must be
      // changed in the other. The string from name_of is a temporary, but it lives until the end
      // of the whole snprintf call, so its c_str() is valid there.
      std::snprintf(line, sizeof line, "%-8s%c %10.7f %10.4f %9.4f %10.4f %9.4f %7.2f %7.2f %7.2f %7.2f %10.1f%s\n",
                    name_of(c.constituent).c_str(), c.inferred ? '~' : ' ', c.frequency_cph, c.major, c.major_ci,
                    c.minor, c.minor_ci, c.inclination, c.inclination_ci, c.ellipse_phase, c.ellipse_phase_ci, c.snr,
                    c.snr < 2 ? " *" : "");
      o << line;
    }
  } else {
    o << "Name       Freq (cph)  Amplitude    ± 95 %    Phase   ± 95 %         SNR\n";
    for (const analysis::Constant& c : r.constants) {
      std::snprintf(line, sizeof line, "%-8s%c %10.7f %10.4f %9.4f %8.2f %8.2f %11.1f%s\n", name_of(c.constituent).c_str(),
                    c.inferred ? '~' : ' ', c.frequency_cph, c.amplitude, c.amplitude_ci, c.phase, c.phase_ci, c.snr,
                    c.snr < 2 ? " *" : "");
      o << line;
    }
  }
  o << "\nAmplitudes in " << u << ", phases Greenwich phase lags in degrees (UTC); * SNR below 2";
  // The mark ~ is explained only when a row carries it. The mark * is explained in every table.
  if (std::any_of(r.constants.begin(), r.constants.end(), [](const analysis::Constant& c) { return c.inferred; }))
    o << "; ~ inferred";
  o << "\n";
  for (const std::string& remark : r.remarks) o << "Note: " << remark << "\n";
  return o.str();
}

std::string csv_form(const analysis::Result& r) {
  std::vector<std::string> head = {"name", "frequency_cph", "amplitude", "amplitude_ci95", "phase_deg", "phase_ci95_deg", "snr", "inferred"};
  // A current has ellipse columns in place of amplitude and phase, and its u and v constants come
  // last, after "inferred". The order of the push_back calls below must follow these headings,
  // since nothing else ties a value to its column.
  if (r.current)
    head = {"name", "frequency_cph", "major", "major_ci95", "minor", "minor_ci95", "inclination_deg", "inclination_ci95_deg",
            "phase_deg", "phase_ci95_deg", "snr", "inferred", "u_amplitude", "u_phase_deg", "v_amplitude", "v_phase_deg"};
  std::string out = cli::csv_line(head);
  for (const analysis::Constant& c : r.constants) {
    std::vector<std::string> f = {name_of(c.constituent), number("%.9f", c.frequency_cph)};
    if (r.current) {
      for (double v : {c.major, c.major_ci, c.minor, c.minor_ci}) f.push_back(number("%.6f", v));
      for (double v : {c.inclination, c.inclination_ci, c.ellipse_phase, c.ellipse_phase_ci}) f.push_back(number("%.3f", v));
      f.push_back(number("%.3f", c.snr));
      f.push_back(c.inferred ? "yes" : "no");
      f.push_back(number("%.6f", c.amplitude));
      f.push_back(number("%.3f", c.phase));
      f.push_back(number("%.6f", c.amplitude_v));
      f.push_back(number("%.3f", c.phase_v));
    } else {
      f.push_back(number("%.6f", c.amplitude));
      f.push_back(number("%.6f", c.amplitude_ci));
      f.push_back(number("%.3f", c.phase));
      f.push_back(number("%.3f", c.phase_ci));
      f.push_back(number("%.3f", c.snr));
      f.push_back(c.inferred ? "yes" : "no");
    }
    out += cli::csv_line(f);
  }
  return out;
}

// JSON has no way to write infinity or NaN, so a signal-to-noise ratio that is not finite becomes
// null. The text and CSV forms print it as it is.
json number_or_null(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

std::string json_form(const analysis::Result& r, const std::string& file, const std::string& units,
                      const std::string& form) {
  json j;
  j["record"] = {{"file", file},
                 {"form", form},
                 {"kind", r.current ? "current" : "water level"},
                 {"units", units},
                 {"samples", r.samples},
                 {"first", utc_text(r.first_jd)},
                 {"last", utc_text(r.last_jd)},
                 {"step_hours", cli::rounded(r.step_hours, 6)},
                 {"gaps", r.gaps},
                 {"gap_hours", cli::rounded(r.gap_hours, 4)}};
  // "constituents" tells how they were chosen, not which they are; the list itself comes under the
  // top-level "constituents". A latitude that was not given is null, so it cannot be taken for the
  // equator.
  json settings = {{"trend", r.settings.trend},
                   {"rayleigh", r.settings.rayleigh},
                   {"constituents", r.settings.constituents.empty() ? "rayleigh" : "named"},
                   {"robust", r.settings.robust},
                   {"latitude", r.settings.has_latitude ? json(r.settings.latitude) : json(nullptr)}};
  // Made an array from the start, so that a fit without inferences gives an empty list and not
  // null.
  json inferred = json::array();
  for (const analysis::Inference& i : r.settings.infer)
    inferred.push_back({{"name", name_of(i.constituent)}, {"reference", name_of(i.reference)}, {"ratio", i.ratio},
                        {"phase_deg", i.phase_deg}});
  settings["infer"] = inferred;
  j["settings"] = settings;
  j["reference_time"] = utc_text(r.reference_jd);
  // The shape of "mean" and "trend_per_year" depends on the kind of record: an object with u and v
  // for a current, a plain number for a level. A reader can tell which from record.kind. The trend
  // is null when none was fitted, to keep it apart from a fitted trend of 0.
  if (r.current) {
    j["mean"] = {{"u", r.mean}, {"v", r.mean_v}};
    j["trend_per_year"] = r.settings.trend ? json({{"u", r.trend}, {"v", r.trend_v}}) : json(nullptr);
    j["principal_axis_deg"] = cli::rounded(r.principal_axis, 3);
  } else {
    j["mean"] = r.mean;
    j["trend_per_year"] = r.settings.trend ? json(r.trend) : json(nullptr);
  }
  j["residual_rms"] = r.residual_rms;
  j["variance_explained"] = r.variance_explained;
  json list = json::array();
  for (const analysis::Constant& c : r.constants) {
    json k = {{"name", name_of(c.constituent)}, {"frequency_cph", c.frequency_cph}};
    if (r.current) {
      k["major"] = c.major, k["major_ci95"] = c.major_ci, k["minor"] = c.minor, k["minor_ci95"] = c.minor_ci;
      k["inclination_deg"] = c.inclination, k["inclination_ci95_deg"] = c.inclination_ci;
      k["phase_deg"] = c.ellipse_phase, k["phase_ci95_deg"] = c.ellipse_phase_ci;
      k["u"] = {{"amplitude", c.amplitude}, {"phase_deg", c.phase}};
      k["v"] = {{"amplitude", c.amplitude_v}, {"phase_deg", c.phase_v}};
    } else {
      k["amplitude"] = c.amplitude, k["amplitude_ci95"] = c.amplitude_ci;
      k["phase_deg"] = c.phase, k["phase_ci95_deg"] = c.phase_ci;
    }
    k["snr"] = number_or_null(c.snr);
    k["inferred"] = c.inferred;
    list.push_back(k);
  }
  j["constituents"] = list;
  j["remarks"] = r.remarks;
  return cli::json_document(j);
}

// The residuals must run parallel to s.jd, one for each time in the same order, and for a current
// residual_v must too. The times come out in UTC whatever clock the record used, and the values
// stay in the record's units.
std::string residual_csv(const analysis::Series& s, const analysis::Result& r) {
  std::string out = cli::csv_line(r.current ? std::vector<std::string>{"time", "u_residual", "v_residual"}
                                            : std::vector<std::string>{"time", "residual"});
  for (std::size_t i = 0; i < s.jd.size(); ++i) {
    std::vector<std::string> f = {utc_text(s.jd[i]), number("%.6f", r.residual[i])};
    if (r.current) f.push_back(number("%.6f", r.residual_v[i]));
    out += cli::csv_line(f);
  }
  return out;
}

}  // namespace

// request.units must name a row of kUnits, of the same kind as the fit; run makes sure of both
// before it calls this. The order matters inside: the scale and TZONE are settled first because
// the mean, the amplitudes and the epochs below depend on them.
Station fitted_station(const analysis::Result& fit, const StationRequest& request, std::vector<std::string>& remarks) {
  const Units* u = units_named(request.units);
  Station st;
  // Levels in metres (feet from a record in feet), currents in knots.
  double scale = 1;
  // scale takes a value from the record's unit to the station's. For a record in cm/s it is 0.01 /
  // 0.5144, about 0.0194 kn; for mm it is 0.001 m. A record in feet stays in feet with a scale of
  // 1.
  if (fit.current) {
    st.UNITS = "ENGLISH";
    st.KTIDTYP = 1;
    scale = u->si / kMetresPerSecondPerKnot;
  } else if (request.units == "ft") {
    st.UNITS = "ENGLISH";
  } else {
    st.UNITS = "METRIC";
    scale = u->si;
  }
  const std::string file_name = request.base + (fit.current ? ".CR4" : ".TD4");
  st.STANAME = catalog::station_name_line(request.name, request.latitude, request.longitude, file_name);
  // The fit's reference time as Unix seconds. The zone's offset is asked for at this instant
  // because a zone's standard time may differ from one period to another.
  const double centre = (fit.reference_jd - reports::kUnixEpochJd) * reports::kSecondsPerDay;
  if (!request.zone.empty()) {
    const auto west = catalog::winter_hours_west(
        request.zone, std::chrono::sys_seconds(std::chrono::seconds(static_cast<long long>(centre))));
    if (!west) throw UsageError("--zone \"" + request.zone + "\" is not in the system's time zone database");
    st.TZONE = *west;
  } else {
    remarks.push_back("no --zone: the station's times are UTC");
  }
  // A current along its principal axis.
  const double axis = fit.principal_axis * kPi / 180;
  // Projects the east and north parts of a constituent on the axis. Each part is a complex number
  // with the phase lag as negative angle, so the two add with their timing kept. With amplitudes
  // 0.3 and 0.4, both at phase 0, and an axis of 53.13 degrees, the result is 0.3 * 0.6 + 0.4 *
  // 0.8 = 0.5 at phase 0. The phase may come out negative; it is reduced when the epoch is stored.
  const auto along = [&](double au, double gu, double av, double gv, double& amplitude, double& phase) {
    const std::complex<double> c =
        std::polar(au, -gu * kPi / 180) * std::cos(axis) + std::polar(av, -gv * kPi / 180) * std::sin(axis);
    amplitude = std::abs(c);
    phase = -std::arg(c) * 180 / kPi;
  };
  double mean = fit.mean;
  if (fit.current) {
    mean = fit.mean * std::cos(axis) + fit.mean_v * std::sin(axis);
    // Turns an angle counterclockwise from east into a compass bearing clockwise from north. An
    // axis of 30 degrees gives a flood towards 60 and an ebb towards 240; an axis of 120 gives
    // -30, which is 330.
    st.AZFLOOD = catalog::reduced_degrees(90 - fit.principal_axis);
    st.AZEBB = catalog::reduced_degrees(st.AZFLOOD + 180);
  }
  st.Z0 = mean * scale;
  // Written as a negated "within range" so that a mean that is NaN is refused as well: it fails
  // both comparisons. The test is on the scaled mean, because the limits are in the station's
  // units.
  if (!(st.Z0 >= catalog::kLowestZ0 && st.Z0 <= catalog::kHighestZ0))
    throw UsageError("the mean " + number("%.4f", st.Z0) + (fit.current ? " kn" : st.UNITS == "METRIC" ? " m" : " ft") +
                     " is beyond what a station file holds (" + number("%.4f", catalog::kLowestZ0) + " to " +
                     number("%.4f", catalog::kHighestZ0) + "): give the record's heights above a nearer zero");
  int dropped = 0;
  for (const analysis::Constant& c : fit.constants) {
    double amplitude = c.amplitude, phase = c.phase;
    if (fit.current) along(c.amplitude, c.phase, c.amplitude_v, c.phase_v, amplitude, phase);
    amplitude *= scale;
    // Tested after scaling, since what counts is the size in the station's units. A constituent
    // left out here enters neither list, and the count becomes a remark.
    if (amplitude < catalog::kSmallestAmplitude) {
      ++dropped;
      continue;
    }
    if (amplitude > catalog::kLargestAmplitude)
      throw UsageError("the amplitude of " + name_of(c.constituent) + " is beyond what a station file holds");
    const int k = c.constituent;
    (k <= sf::kConstituents ? st.CLIST : st.EXTRA).push_back(static_cast<int16_t>(k));
    // AMP and EPOCH are indexed by the constituent's number, not by its place in CLIST or EXTRA.
    // That is why the two lists can be sorted below without moving any constants.
    st.AMP[static_cast<std::size_t>(k)] = amplitude;
    // kappa' = G - a TZONE, a the speed in degrees an hour, TZONE hours west.
    st.EPOCH[static_cast<std::size_t>(k)] = catalog::reduced_degrees(phase - c.frequency_cph * 360 * st.TZONE);
  }
  if (dropped > 0) remarks.push_back(std::to_string(dropped) + " constituents round to 0 in the station file: left out");
  if (st.CLIST.empty() && st.EXTRA.empty()) throw UsageError("every constituent rounds to 0 in the station file");
  std::sort(st.CLIST.begin(), st.CLIST.end());
  std::sort(st.EXTRA.begin(), st.EXTRA.end());
  // The first ten characters of the ISO text are the date, as in 2020-01-31.
  const std::string first = utc_text(fit.first_jd).substr(0, 10), last = utc_text(fit.last_jd).substr(0, 10);
  st.STANOTES = catalog::station_file_text("FITTED TO " + std::to_string(fit.samples) + " VALUES " + first + " TO " + last);
  std::string comment = (request.zone.empty() ? std::string() : "TZ=" + catalog::station_file_text(request.zone) + "; ") +
                        "HARMONIC ANALYSIS OF " + catalog::station_file_text(request.record) + " " + first + " TO " + last +
                        "; " + std::to_string(st.CLIST.size() + st.EXTRA.size()) + " CONSTITUENTS";
  if (fit.settings.trend) {
    comment += "; MEAN AT " + utc_text(fit.reference_jd).substr(0, 10) + ", TREND LEFT OUT";
    remarks.push_back("the station file holds the mean at the record's centre; the trend (" +
                      number("%.4f", fit.trend * scale) + (fit.current ? " kn" : st.UNITS == "METRIC" ? " m" : " ft") +
                      " a year) is left out");
  }
  if (fit.current) comment += "; FLOOD ALONG THE PRINCIPAL AXIS";
  st.STACMNT = comment;
  return st;
}

// Other commands may have put --tz, --utc, --as, --replace and --import on the same app, so these
// are looked up before any is added. --analyse comes first because most of the options below are
// tied to it by needs, and --as must exist before --name, --position and --zone refer to it.
void AnalysisCommand::add_options(CLI::App& app) {
  analyse_ = app.add_option("--analyse,--analyze", file_,
                            "Fit the constants of an observed record of water levels or currents (CSV with a header, "
                            "NOAA's CSV, or whitespace-separated columns) by harmonic analysis")
                 ->type_name("FILE");
  // Options other commands share: taken as they are when already there.
  const auto shared_option = [&](const char* name, std::string& value, const char* help) {
    if (CLI::Option* o = app.get_option_no_throw(name)) return o;
    return app.add_option(name, value, help)->type_name("ZONE");
  };
  tz_ = shared_option("--tz", zone_, "With --analyse: the zone of the record's times without an offset");
  utc_ = app.get_option_no_throw("--utc");
  if (!utc_) utc_ = app.add_flag("--utc")->description("With --analyse: the record's times without an offset are UTC");
  // --as and --replace go with --import or --analyse.
  CLI::Option* import = app.get_option_no_throw("--import");
  as_ = app.get_option_no_throw("--as");
  if (!as_) {
    as_ = app.add_option("--as", name_, "the station file's base name")->type_name("BASE");
  } else if (import) {
    // With the need for --import still in place, --analyse --as without --import would be rejected
    // by the parser. The callback below puts back the wider rule that either command will do.
    as_->remove_needs(import);
  }
  as_->description("With --import or --analyse: the station file's base name (up to 8 characters)");
  replace_ = app.get_option_no_throw("--replace");
  if (!replace_) replace_ = app.add_flag("--replace");
  else if (import) replace_->remove_needs(import);
  replace_->description("With --import or --analyse --as: replace a station file of the same name");
  // needs can ask for one particular option but not for one of two, so "--import or --analyse" is
  // tested by hand once parsing is complete.
  app.parse_complete_callback([this, import] {
    const bool with = given(analyse_) || given(import);
    if (given(as_) && !with) throw CLI::RequiresError("--as", "--import or --analyse");
    if (given(replace_) && !with) throw CLI::RequiresError("--replace", "--import or --analyse");
  });

  latitude_ = app.add_option("--latitude", latitude_value_, "With --analyse: the station's latitude (degrees north)")
                  ->type_name("DEG")
                  ->check(CLI::Range(-90.0, 90.0))
                  ->needs(analyse_);
  name_option_ = app.add_option("--name", name_, "With --analyse --as: the station's name (default: the record's file name)")
                     ->type_name("NAME")
                     ->needs(as_);
  position_ = app.add_option("--position", position_text_, "With --analyse --as: the station's position LAT,LON")
                  ->type_name("LAT,LON")
                  ->needs(as_);
  zone_option_ = app.add_option("--zone", zone_, "With --analyse --as: the station's time zone (Pacific/Honolulu); "
                                                 "the epochs refer to its standard time (default UTC)")
                     ->type_name("ZONE")
                     ->needs(as_);
  residuals_option_ = app.add_option("--residuals", residuals_, "With --analyse: write the residual series to FILE as CSV")
                          ->type_name("FILE")
                          ->needs(analyse_);
  // Kept as text and turned into a number in run by number_in, which refuses anything that is not
  // wholly a finite number.
  missing_option_ = app.add_option("--missing", missing_, "With --analyse: the value that marks a gap (-99999)")
                        ->type_name("VALUE")
                        ->needs(analyse_);
  // These names are the rows of kUnits. The default is not set here because it depends on whether
  // the record turns out to hold levels or currents.
  units_option_ = app.add_option("--units", units_,
                                 "With --analyse: the record's units, m, ft, mm or cm (levels; default m), m/s, kn "
                                 "or cm/s (currents; default m/s)")
                      ->type_name("UNITS")
                      ->check(CLI::IsMember({"m", "ft", "mm", "cm", "m/s", "kn", "cm/s"}))
                      ->needs(analyse_);
  // Kept in a variable so that --direction-from can exclude it. With neither flag given, run
  // leaves the reader's own default in place.
  CLI::Option* to = app.add_flag("--direction-to", direction_to_,
                                 "With --analyse: the record's directions are where the current goes")
                        ->needs(analyse_);
  app.add_flag("--direction-from", direction_from_, "With --analyse: the record's directions are where the current comes from")
      ->needs(analyse_)
      ->excludes(to);
  app.add_flag("--no-trend", no_trend_, "With --analyse: fit the mean without a linear trend")->needs(analyse_);
  app.add_option("--rayleigh", rayleigh_, "With --analyse: the Rayleigh criterion's factor (default 1)")
      ->type_name("R")
      ->check(CLI::PositiveNumber)
      ->needs(analyse_);
  constituents_option_ = app.add_option("--constituents", constituents_,
                                        "With --analyse: fit these constituents (M2,S2,K1) instead of those the "
                                        "record resolves")
                             ->type_name("LIST")
                             ->needs(analyse_);
  app.add_flag("--robust", robust_, "With --analyse: iteratively reweighted least squares (Cauchy weights)")->needs(analyse_);
  // The option fills a vector, which would otherwise also take the arguments that follow.
  // allow_extra_args(false) limits it to one value each time it is given, and repeated uses add
  // up.
  app.add_option("--infer", infer_,
                 "With --analyse: infer NAME from REFERENCE by an amplitude ratio and a phase difference "
                 "(degrees), NAME:REFERENCE:RATIO:PHASE; may be repeated")
      ->type_name("INFERENCE")
      ->allow_extra_args(false)
      ->needs(analyse_);
}

std::vector<std::string> AnalysisCommand::commands() const { return {"--analyse"}; }

std::string AnalysisCommand::examples() const {
  return "  korvel --analyse gauge.csv --utc --units mm   the constants of a record, with intervals\n"
         "  korvel --analyse gauge.csv --as MYGAUGE --zone Pacific/Honolulu  and a station file of them\n";
}

bool AnalysisCommand::selected() const { return given(analyse_); }

// First settles what the options mean, then reads the record, makes its times instants, fits,
// writes the files asked for and prints last. Options that make no sense are thrown as UsageError;
// a record that cannot be read or fitted, or a file that cannot be written, is reported on err
// with the failure status.
int AnalysisCommand::run(const cli::Shared& shared, std::ostream& out, std::ostream& err) {
  if (!shared.station.empty()) throw UsageError("a station file name does not go with --analyse");
  if (shared.metric || shared.feet) throw UsageError("--metric and --feet do not go with --analyse: give --units");
  if (shared.count) throw UsageError("--count does not go with --analyse");
  // Leaves three formats, so the default case of the switch at the end stands for text alone.
  if (shared.format != cli::Format::Text && shared.format != cli::Format::Csv && shared.format != cli::Format::Json)
    throw UsageError(std::string("--analyse writes text, csv or json, not ") + cli::format_name(shared.format));
  const bool utc = given(utc_);
  const std::string tz = given(tz_) ? value_of(tz_) : std::string();
  if (utc && !tz.empty()) throw UsageError("give --utc or --tz, not both");
  // May stay empty even without --utc: a record whose times all carry an offset needs no zone. A
  // missing one is an error only when a time without an offset turns up.
  std::optional<catalog::Zone> zone;
  if (!tz.empty()) {
    zone = catalog::Zone::find(tz);
    if (!zone) throw UsageError("--tz \"" + tz + "\" is not in the system's time zone database");
  }
  analysis::ReadOptions read;
  if (direction_to_) read.direction = analysis::DirectionConvention::To;
  if (direction_from_) read.direction = analysis::DirectionConvention::From;
  if (given(missing_option_)) read.missing = number_in(missing_, "--missing");

  analysis::Settings settings;
  settings.trend = !no_trend_;
  settings.rayleigh = rayleigh_;
  settings.robust = robust_;
  if (given(latitude_)) settings.latitude = latitude_value_, settings.has_latitude = true;
  if (given(constituents_option_)) {
    for (const std::string& name : split(constituents_, ','))
      if (!name.empty()) settings.constituents.push_back(constituent_named(name));
    // A list such as "," has only empty parts. Left empty, the setting would mean "choose by the
    // Rayleigh criterion", the opposite of what the option asks for.
    if (settings.constituents.empty()) throw UsageError("--constituents names none");
  }
  for (const std::string& text : infer_) settings.infer.push_back(inference_of(text));
  StationRequest request;
  if (given(as_)) {
    request.base = value_of(as_);
    if (!catalog::usable_base_name(request.base))
      throw UsageError("a base name has 1 to 8 characters, no blank and none of /\\\"*?<>|:");
    // name_ is also bound to --as when this command added that option, so it may hold the base
    // name. It counts as the station's name only when --name itself was given; otherwise gauge.csv
    // gives "gauge".
    request.name = given(name_option_) ? name_ : fs::path(file_).stem().string();
    if (given(position_)) {
      const auto p = cli::parse_position(position_text_);
      if (!p) throw UsageError("--position takes LAT,LON (21.31,-157.87 or 21.31N,157.87W)");
      request.latitude = p->first;
      request.longitude = p->second;
    }
    // zone_ may hold the value of --tz, which is the clock of the record and not the zone of the
    // station. Without --zone the request stays empty, which means UTC.
    request.zone = given(zone_option_) ? zone_ : std::string();
    request.record = fs::path(file_).filename().string();
  }

  const std::string shown = fs::path(file_).filename().string();
  analysis::ObservedRecord record;
  try {
    record = analysis::read_record(file_text(file_), read);
    // Chosen only after reading, because the default follows the kind of record found. units_named
    // cannot return null here: --units passed the IsMember check, and both defaults are in the
    // table.
    const std::string units = given(units_option_) ? units_ : record.current ? "m/s" : "m";
    const Units* u = units_named(units);
    if (u->current != record.current)
      throw UsageError("--units " + units + " is for " + (u->current ? "a current" : "a water level") + ", the record is " +
                       (record.current ? "a current" : "a water level"));
    // Beyond any tide, by the record's units.
    analysis::check_largest(record, (record.current ? kLargestCurrent : kLargestLevel) / u->si);
    request.units = units;
  } catch (const analysis::RecordError& e) {
    err << "korvel: " << file_ << ": " << e.what() << "\n";
    return cli::kStatusFailure;
  }
  // The times as instants.
  for (std::size_t i = 0; i < record.seconds.size(); ++i) {
    // A time with an offset is an instant already and is left alone, so a record may mix both
    // kinds. With --utc the seconds of a time without an offset need no change either.
    if (!record.naive[i]) continue;
    if (utc) continue;
    if (!zone)
      throw UsageError(file_ + ": line " + std::to_string(record.line[i]) +
                       ": its time has no offset: say what clock the record's times are, --utc or --tz ZONE");
    // The zone converts whole seconds, so the fraction is set aside and added back. floor keeps
    // that fraction from 0 up to 1 before 1970 too: -1.25 splits into -2 and 0.75, where cutting
    // towards zero would leave a negative rest.
    const double whole = std::floor(record.seconds[i]);
    record.seconds[i] = static_cast<double>(zone->instant_of_civil(static_cast<long long>(whole))) + (record.seconds[i] - whole);
  }
  analysis::Series series;
  try {
    // Checked on the instants and not on the clock times as written, because the conversion can
    // change their order, for example where clocks are set back or where times with and without an
    // offset mix.
    analysis::check_increasing(record.seconds, record.line);
  } catch (const analysis::RecordError& e) {
    err << "korvel: " << file_ << ": " << e.what() << "\n";
    return cli::kStatusFailure;
  }
  series.jd.reserve(record.seconds.size());
  for (double s : record.seconds) series.jd.push_back(reports::kUnixEpochJd + s / reports::kSecondsPerDay);
  // The values move out of the record, so record.u and record.v must not be used after this. Its
  // gaps and form are still read below.
  series.u = std::move(record.u);
  series.v = std::move(record.v);

  analysis::Result fit;
  try {
    fit = analysis::analyse(series, settings);
  } catch (const analysis::AnalysisError& e) {
    err << "korvel: " << file_ << ": " << e.what() << "\n";
    return cli::kStatusFailure;
  }
  if (record.gaps > 0)
    fit.remarks.push_back(std::to_string(record.gaps) + " empty, NaN or missing values were left out as gaps");

  // The station file and the residuals first, so that a failure to write
  // leaves the results unwritten too.
  std::vector<std::string> station_remarks;
  if (given(as_)) {
    catalog::Conversion conversion;
    conversion.station = fitted_station(fit, request, station_remarks);
    // Must follow the same rule as the file name fitted_station puts in the station's name line,
    // or the line would name another file.
    conversion.file_name = request.base + (fit.current ? ".CR4" : ".TD4");
    try {
      const catalog::ImportResult written = catalog::write_station(conversion, given(replace_), ".");
      // Goes in front of the remarks from fitted_station, so that the reader learns which file was
      // written before what it leaves out.
      station_remarks.insert(station_remarks.begin(), "wrote " + written.station_file.string() +
                                                          (written.listed ? " and its line in " + written.station_list.string() : std::string()));
    } catch (const catalog::ImportError& e) {
      err << "korvel: " << e.what() << (e.reason == catalog::ImportError::Reason::Exists ? " (--replace replaces it)" : "")
          << "\n";
      return cli::kStatusFailure;
    }
  }
  if (given(residuals_option_)) {
    try {
      sf::replace_file(residuals_, residual_csv(series, fit), 0);
    } catch (const std::exception& e) {
      err << "korvel: cannot write " << residuals_ << "\n";
      return cli::kStatusFailure;
    }
  }
  // Added before any form is printed, because the text and JSON forms take their notes from
  // fit.remarks.
  fit.remarks.insert(fit.remarks.end(), station_remarks.begin(), station_remarks.end());
  switch (shared.format) {
    case cli::Format::Csv: out << csv_form(fit); break;
    case cli::Format::Json: out << json_form(fit, shown, request.units, record.form); break;
    default: out << text_form(fit, shown, request.units); break;
  }
  // A CSV table has no place for remarks, so they go to err and the output stays a plain table.
  // The other two forms have printed them already.
  if (shared.format == cli::Format::Csv)
    for (const std::string& remark : fit.remarks) err << "korvel: note: " << remark << "\n";
  return cli::kStatusOk;
}

}  // namespace analysis_cli
