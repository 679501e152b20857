// KORVEL as a library: tide and tidal-current predictions for other
// programs.
//
//   #include <korvel/korvel.h>
//
//   korvel::Station boston = korvel::Station::open("boston");
//   double now = 1798761600;  // 2027-01-01 00:00 UTC, seconds since 1970
//   double h = boston.height(now);
//   for (const korvel::Event& e : boston.extremes(now, now + 86400))
//     std::printf("%.0f %s %.3f %s\n", e.time, korvel::kind_name(e.kind), e.value, boston.units().c_str());
//
// Times are instants: seconds since 1970-01-01 00:00 UTC (the POSIX clock),
// fractions allowed. Values are in the station's units ("ft", "m", "kn")
// above its datum; currents are positive in flood. The predictions are the
// very ones the korvel command line writes for the same station.
//
// Errors are exceptions derived from korvel::Error: NotFound for a station
// or record that cannot be found, InvalidArgument for an argument the call
// cannot take (a range that ends before it starts, a time beyond the years
// 1 to 9999, a datum the station does not have). Their what() is the
// message the command line gives for the same fault.
//
// Every function may be called from several threads at once; a Station may
// be shared between threads (its calls take turns on its prepared engine).
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "korvel/version.h"

namespace korvel {

// The library's version, "1.0.0": the version of the programs it comes with.
std::string version();

// Every error the library reports. (Their destructors are defined in the
// library, so that their type information is the library's one copy and a
// program catches them by type whatever it is built with.)
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
  ~Error() override;
};
// No such station file, catalogue record or datum.
struct NotFound : Error {
  using Error::Error;
  ~NotFound() override;
};
// An argument the call cannot take.
struct InvalidArgument : Error {
  using Error::Error;
  ~InvalidArgument() override;
};

// What an event is. Highs and lows are a tide station's; floods and ebbs
// (the strongest flood and ebb current) a current station's.
enum class EventKind {
  High, Low, Flood, Ebb,
  SlackBeforeFlood, SlackBeforeEbb,  // a current turning: into flood, into ebb
  RisingThrough, FallingThrough,     // the water passing a level asked for
  Sunrise, Sunset, Moonrise, Moonset,
  NewMoon, FirstQuarter, FullMoon, LastQuarter,
  PolarDay, PolarNight,              // a day (from 0 h UTC) on which the sun stays up, or down
  MinFlood, MinEbb,                  // a current weakening to a minimum and strengthening again without turning
};
// "high", "low", "flood", "ebb", "slack_before_flood", "slack_before_ebb",
// "rising_through", "falling_through", "sunrise", "sunset", "moonrise",
// "moonset", "new_moon", "first_quarter", "full_moon", "last_quarter",
// "polar_day", "polar_night", "min_flood", "min_ebb": the names the command
// line's CSV and JSON use.
const char* kind_name(EventKind kind);

struct Event {
  double time = 0;  // the instant, seconds since 1970-01-01 00:00 UTC
  EventKind kind = EventKind::High;
  double value = 0;  // the height or current (a min flood or ebb: its speed); the level for a crossing; 0 for the sun and moon
};

// Which events Station::events lists besides the highs and lows.
struct EventOptions {
  bool extremes = true;          // the highs and lows (floods and ebbs)
  bool slack = true;             // slack water, at a current station
  bool sun = false;              // sunrise and sunset, polar day and night
  bool moon = false;             // moonrise and moonset, the moon's phases
  std::vector<double> crossings; // levels (the station's units above its datum) whose crossings are wanted
};

struct Position {
  double latitude = 0;   // degrees north
  double longitude = 0;  // degrees east
};

// A datum of a station: its short name ("MLLW", "MSL") and the height of its
// zero above the station's own datum, in the station's units.
struct Datum {
  std::string name;
  double height = 0;
};

// A record of the catalogue, as find and near list it.
struct Record {
  std::string id;        // the station's stable id ("tcd/8443970", "noaa/8443970", "ticon/brest-822-fra-uhslc_fd")
  std::string key;       // what Station::open takes to open exactly this record ("#tcd/8443970")
  std::string name;      // whole name, UTF-8
  std::string kind;      // "tide", "current", "hydraulic current"
  std::optional<Position> position;
  bool subordinate = false;  // predicted from a reference station by offsets
  std::string source;    // where the data come from, short
  std::string licence;   // the terms of use, short ("CC BY 4.0"; a TCD record's restriction)
  double distance_km = 0;  // from the point asked for (near); 0 for find
};

// Where the library looks for stations and the catalogue.
struct Sources {
  // The catalogue file or folder to use instead of the usual ones (the
  // command line's --catalog): TCD files, TideBase files.
  std::optional<std::string> catalog;
  // The colon-separated TCD files or folders (the HFILE_PATH variable);
  // unset: the environment's HFILE_PATH, then /usr/share/xtide.
  std::optional<std::string> hfile_path;
};

class Station {
 public:
  // The station a name gives, looked up as the command line looks up its
  // STATION argument: a path to a station file; a station file in the
  // current folder or among the installed ones, letter case free, .TD4 or
  // .CR4 added ("boston"); else a catalogue record by its key ("#807",
  // "#noaa/8413320", "ticon/brest-822-fra-uhslc_fd"), its whole name or the
  // words of its name. Throws NotFound (several records fitting the words
  // included: the message lists them) or Error.
  static Station open(std::string_view name, const Sources& sources = {});

  // Whole name (UTF-8); the stable id the command line, the web server and
  // every document name it by ("tcd/8443970", "noaa/8443970", "boston" for
  // BOSTON.TD4), which open() takes; the key or file it was opened by.
  const std::string& name() const;
  const std::string& id() const;
  const std::string& key() const;
  std::optional<Position> position() const;
  // The zone of the system's database the station keeps its clocks in
  // ("America/New_York"); empty when not known.
  const std::string& time_zone() const;
  // "tide", "current" or "hydraulic current".
  std::string kind() const;
  bool is_current() const;
  // Predicted from a reference station by time and height offsets: such a
  // station has highs and lows (and slack water) but no curve of its own;
  // its heights between them are interpolated as the command line does.
  bool is_subordinate() const;
  // "ft", "m" or "kn".
  std::string units() const;
  // The datum heights are given above ("MLLW"); empty for a current or when
  // not known. datums(): those whose heights are known, the station's first.
  const std::string& datum() const;
  std::vector<Datum> datums() const;
  // The station's identifier at its source ("NOS 8413320"), the source, the
  // terms of use and the notice to show with the data.
  const std::string& station_id() const;
  const std::string& source() const;
  const std::string& licence() const;
  const std::string& attribution() const;

  // The same station with its heights above another of its datums (as the
  // command line's --datum: its zero, and the other datums' heights, moved
  // by the datum's height), or in metres or feet (a tide station; its datums'
  // heights too). Throws NotFound for a datum it lacks (the message names
  // those it has), InvalidArgument at a current station.
  Station with_datum(std::string_view datum) const;
  Station in_metres() const;
  Station in_feet() const;

  // The height (current) at an instant, and its rate per hour.
  double height(double time) const;
  double rate(double time) const;
  // The same at count instants, written to out (count values each).
  // Instants in any order; a NaN instant gives NaN.
  void heights(const double* times, std::size_t count, double* out) const;
  void rates(const double* times, std::size_t count, double* out) const;
  std::vector<double> heights(const std::vector<double>& times) const;
  std::vector<double> rates(const std::vector<double>& times) const;

  // The highs and lows (floods and ebbs) at instants in [start, end), in
  // time order, as the command line's --highs-lows finds them. Throws
  // InvalidArgument when end is before start or either is outside the
  // years 1 to 9999.
  std::vector<Event> extremes(double start, double end) const;
  // The events in [start, end) in time order, each to the second, as the
  // command line's --events finds them.
  std::vector<Event> events(double start, double end, const EventOptions& options = {}) const;

  struct Impl;

 private:
  explicit Station(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

// The harmonic analysis of a record (korvel --analyse): the mean, a linear
// trend and the tidal constituents fitted by least squares, with the nodal
// corrections and astronomical arguments of each sample, so that the phases
// are Greenwich phase lags referred to the tables the predictions use.
struct AnalysisOptions {
  bool trend = true;                      // fit a linear trend with the mean
  double rayleigh = 1;                    // the Rayleigh criterion's factor
  std::vector<std::string> constituents;  // to fit these ("M2", "K1"); empty: those the record resolves
  bool robust = false;                    // iteratively reweighted least squares
  std::optional<double> latitude;         // degrees north, recorded with the result
};

// One fitted constituent: amplitude in the record's units, Greenwich phase
// lag in degrees [0, 360), the half-widths of their 95 % intervals and the
// signal-to-noise ratio (amplitude / standard error)^2. For a current,
// amplitude and phase are the east component's, and the tidal ellipse's
// semi-axes (minor negative for a clockwise rotation), the major axis's
// inclination (degrees counterclockwise from east) and phase are given.
struct Constituent {
  std::string name;
  double frequency_cph = 0;
  double amplitude = 0, amplitude_ci = 0;
  double phase = 0, phase_ci = 0;
  double snr = 0;
  double major = 0, minor = 0, inclination = 0, ellipse_phase = 0;
};

struct Analysis {
  bool current = false;
  int samples = 0;
  double reference_time = 0;  // the record's centre (seconds since 1970), where the mean holds
  double mean = 0;            // the east component's for a current
  double trend_per_year = 0;
  double residual_rms = 0;
  double variance_explained = 0;  // the share of the record's variance the fit explains
  double principal_axis = 0;      // a current: degrees counterclockwise from east, [0, 180)
  std::vector<Constituent> constituents;  // in order of frequency
  std::vector<std::string> remarks;       // constituents asked for or resolvable that were left out, and why
};

// Fits a water level (values) or, with north given, a current (values the
// east component). Times are instants (seconds since 1970-01-01 00:00 UTC)
// in increasing order; NaN values are gaps. Throws InvalidArgument for a
// record that cannot be fitted as asked (too short, too sparse, times out
// of order, a constituent not in the table), with the command line's message.
Analysis analyse(const std::vector<double>& times, const std::vector<double>& values,
                 const AnalysisOptions& options = {});
Analysis analyse(const std::vector<double>& times, const std::vector<double>& east,
                 const std::vector<double>& north, const AnalysisOptions& options = {});

// The catalogue's records whose names hold every word, in any order, letter
// case and accents free; in catalogue order. Throws Error when no catalogue
// can be read.
std::vector<Record> find(std::string_view words, const Sources& sources = {});
// The count records nearest to a point, nearest first.
std::vector<Record> near(double latitude, double longitude, int count = 10, const Sources& sources = {});

}  // namespace korvel
