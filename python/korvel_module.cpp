// The Python module korvel: the library's stations, searches and predictions
// with NumPy arrays in and out. Times come as NumPy datetime64 values (any
// unit), datetime objects (aware ones in any zone; naive ones taken as UTC)
// or numbers of seconds since 1970-01-01 00:00 UTC; values go out as
// float64 arrays, events as record arrays of (time, kind, value).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "korvel/korvel.h"

namespace py = pybind11;

namespace {

// Seconds in one of each datetime64 unit from the week down (the year and
// the month are converted to days first, which is exact).
double seconds_per_unit(const std::string& unit) {
  // Letter case matters here: "m" is the minute, while NumPy's "M" is the month, which times_of
  // turns into days before it asks for a scale. A datetime64 without a unit, which NumPy calls
  // generic, matches no line and ends at the throw.
  if (unit == "W") return 7 * 86400.0;
  if (unit == "D") return 86400.0;
  if (unit == "h") return 3600.0;
  if (unit == "m") return 60.0;
  if (unit == "s") return 1.0;
  if (unit == "ms") return 1e-3;
  if (unit == "us") return 1e-6;
  if (unit == "ns") return 1e-9;
  if (unit == "ps") return 1e-12;
  if (unit == "fs") return 1e-15;
  if (unit == "as") return 1e-18;
  throw py::value_error("datetime64 unit " + unit + ": not a unit of time");
}

// Modules and types kept for the process: never released, since they would
// be released after the interpreter ends.
py::module_& numpy() {
  static py::module_* np = new py::module_(py::module_::import("numpy"));
  return *np;
}

// One time that is no array: a datetime (aware: its instant; naive: UTC), a
// date (0 h UTC), or a number of seconds.
double seconds_of_object(py::handle t) {
  static py::module_* datetime = new py::module_(py::module_::import("datetime"));
  static py::object* datetime_type_kept = new py::object(datetime->attr("datetime"));
  static py::object* date_type_kept = new py::object(datetime->attr("date"));
  static py::object* utc_kept = new py::object(datetime->attr("timezone").attr("utc"));
  const py::object &datetime_type = *datetime_type_kept, &date_type = *date_type_kept, &utc = *utc_kept;
  // A Python datetime is also a date, so this test has to come before the one for dates; the other
  // way round, a datetime would be taken as 0 h of its day and lose its time of day.
  if (py::isinstance(t, datetime_type)) {
    py::object dt = py::reinterpret_borrow<py::object>(t);
    // Python counts a datetime as naive also when its tzinfo is set but utcoffset() gives None.
    // timestamp() would read a naive one as the machine's local time, so UTC is attached first.
    // replace() only labels and does not shift: a naive 12:00 becomes 12:00 UTC.
    if (dt.attr("tzinfo").is_none() || dt.attr("utcoffset")().is_none()) dt = dt.attr("replace")(py::arg("tzinfo") = utc);
    return dt.attr("timestamp")().cast<double>();
  }
  if (py::isinstance(t, date_type)) {
    // A date has no timestamp() of its own, so a datetime at midnight UTC is built from it:
    // date(1970, 1, 2) gives 86400.0.
    py::object dt = datetime_type(t.attr("year"), t.attr("month"), t.attr("day"), py::arg("tzinfo") = utc);
    return dt.attr("timestamp")().cast<double>();
  }
  // A Python bool is a subclass of int and would pass PyLong_Check below, making True one second
  // after 1970 began; it has to be refused before the numbers are accepted.
  if (PyBool_Check(t.ptr())) throw py::type_error("a time is a datetime64, a datetime or a number of seconds, not a bool");
  if (PyFloat_Check(t.ptr()) || PyLong_Check(t.ptr())) return py::cast<double>(t);
  throw py::type_error(std::string("a time is a datetime64, a datetime or a number of seconds, not ") +
                       std::string(py::str(py::type::of(t).attr("__name__"))));
}

// The times as seconds since 1970-01-01 00:00 UTC (NaT gives NaN), with the
// shape they came in.
struct Times {
  std::vector<double> seconds;
  // Empty for a single time, which still has one entry in seconds. Otherwise the product of the
  // shape is the length of seconds, which run in C order, the last index fastest.
  std::vector<py::ssize_t> shape;
};

// Turns what Python passed into one NumPy array, then reads its values according to the kind of
// its dtype: datetime64, numbers, or Python objects taken one by one. A scalar takes the same way
// as an array without dimensions, so callers tell one time from many by the shape.
Times times_of(py::handle given) {
  py::array a = numpy().attr("asarray")(given);
  const char kind = a.dtype().kind();
  // Text is parsed by NumPy, so "2027-01-01T06:00" works as a time. From here on it is a
  // datetime64 array like another, which is why the kind is read again after the flattening.
  if (kind == 'U' || kind == 'S') {
    a = a.attr("astype")("datetime64[us]");
  }
  Times out;
  // The shape is kept before ravel() drops it: a 2 by 3 array leaves {2, 3} here and six values in
  // seconds, and a scalar leaves an empty shape and one value.
  out.shape.assign(a.shape(), a.shape() + a.ndim());
  py::array flat = a.attr("ravel")();
  const py::ssize_t n = flat.size();
  out.seconds.resize(static_cast<size_t>(n));
  const char k = flat.dtype().kind();
  if (k == 'M') {
    // A datetime64 dtype holds a unit and a count of it: datetime64[15m] gives ("m", 15), so one
    // step is 15 * 60 = 900 seconds.
    py::tuple data = numpy().attr("datetime_data")(flat.dtype());
    std::string unit = data[0].cast<std::string>();
    double count = data[1].cast<double>();
    // Years and months have no fixed length in seconds, so NumPy converts them to days by the
    // calendar: 1971 in datetime64[Y] becomes day 365. That conversion has already used up the
    // count, which therefore goes back to 1.
    if (unit == "Y" || unit == "M") {
      flat = flat.attr("astype")("datetime64[D]");
      unit = "D";
      count = 1;
    }
    const double scale = count * seconds_per_unit(unit);
    // view() reads the same 64 bits as integers, the steps since 1970, without converting them.
    // NaT is stored as the smallest int64, so the loop tests for it before scaling; scaled, it
    // would pass for a time in the far past.
    py::array_t<std::int64_t> ints = flat.attr("view")("int64");
    const auto v = ints.unchecked<1>();
    for (py::ssize_t i = 0; i < n; ++i)
      out.seconds[i] = v(i) == std::numeric_limits<std::int64_t>::min() ? std::nan("") : static_cast<double>(v(i)) * scale;
  } else if (k == 'f' || k == 'i' || k == 'u') {
    // forcecast lets integers and narrower floats through as doubles. They are taken as seconds as
    // they stand, and a NaN stays NaN.
    py::array_t<double, py::array::c_style | py::array::forcecast> d(flat);
    const auto v = d.unchecked<1>();
    for (py::ssize_t i = 0; i < n; ++i) out.seconds[i] = v(i);
  } else if (k == 'O') {
    // NumPy makes an object array of datetimes and of mixed lists, so the items may differ in type
    // and are converted singly.
    for (py::ssize_t i = 0; i < n; ++i) {
      py::object item = flat.attr("__getitem__")(i);
      // A datetime64 inside an object array carries its own unit, so it goes through times_of
      // again as a scalar. That gives exactly one value, which at(0) takes; the other items go to
      // seconds_of_object.
      if (py::isinstance(item, numpy().attr("datetime64"))) {
        out.seconds[i] = times_of(item).seconds.at(0);
      } else {
        out.seconds[i] = seconds_of_object(item);
      }
    }
  } else {
    // Arrays of bool, complex numbers or time differences end here, since their kinds are none of
    // those read above.
    throw py::type_error("times are datetime64 values, datetimes or numbers of seconds, not an array of dtype " +
                         std::string(py::str(flat.dtype())));
  }
  return out;
}

// Converts through times_of and then insists on a scalar. The shape is tested as well as the
// count: ["2027-01-01"] holds one time but has the shape {1}, so it is refused like a longer list.
// what names the argument in the message.
double one_time(py::handle t, const char* what) {
  const Times times = times_of(t);
  if (times.seconds.size() != 1 || !times.shape.empty())
    throw py::value_error(std::string(what) + " is one time, not an array");
  // values_at lets a NaN stand among its times, but a single time or the end of a range has to be
  // a real one. A float NaN passed as a number is refused with the same message.
  if (std::isnan(times.seconds[0])) throw py::value_error(std::string(what) + " is not a time (NaT)");
  return times.seconds[0];
}

// The heights (index 1) or rates at the times, in their shape.
py::object values_at(const korvel::Station& station, py::handle given, bool rates) {
  // The Python side of the work is done first: times_of reads the objects and the result array is
  // allocated while the interpreter lock is held. With an empty shape the array has no dimensions
  // but still has room for one value.
  const Times times = times_of(given);
  py::array_t<double> out(times.shape);
  double* data = out.mutable_data();
  {
    // The engine runs without the interpreter lock, so other Python threads can go on. Inside this
    // block only plain C++ memory and the raw pointer data may be used; the lock is taken back at
    // its closing brace, before Python objects are made again.
    py::gil_scoped_release release;
    if (rates)
      station.rates(times.seconds.data(), times.seconds.size(), data);
    else
      station.heights(times.seconds.data(), times.seconds.size(), data);
  }
  // One time in gives a plain Python float out, not an array without dimensions.
  if (times.shape.empty()) return py::float_(data[0]);
  return py::object(std::move(out));
}

// Events as a record array: time (datetime64[ms], UTC), kind, value.
py::object record_array(const std::vector<korvel::Event>& events) {
  // Three columns of equal length are filled side by side, row i of each from events[i], and
  // joined at the end. No events give a record array of length zero with the same fields.
  const py::ssize_t n = static_cast<py::ssize_t>(events.size());
  py::array_t<std::int64_t> ms(n);
  py::array_t<double> values(n);
  py::list kinds;
  auto m = ms.mutable_unchecked<1>();
  auto v = values.mutable_unchecked<1>();
  for (py::ssize_t i = 0; i < n; ++i) {
    // Rounded to the nearest millisecond rather than cut off: 1.0006 s becomes 1001. llround also
    // treats times before 1970, which are negative, alike.
    m(i) = std::llround(events[i].time * 1000.0);
    v(i) = events[i].value;
    kinds.append(korvel::kind_name(events[i].kind));
  }
  // The fixed text type keeps the column the same whatever it holds. Without it NumPy would make
  // an empty list a float64 column and fit the width to the longest kind present. A name of more
  // than 20 characters would be cut.
  py::object kind_array = numpy().attr("array")(kinds, py::arg("dtype") = "U20");
  py::list columns;
  // The integers are already milliseconds since 1970, so a view relabels them as datetime64[ms]
  // without a conversion. The order of the three appends has to match the names given to
  // fromarrays.
  columns.append(ms.attr("view")("datetime64[ms]"));
  columns.append(kind_array);
  columns.append(values);
  return numpy().attr("rec").attr("fromarrays")(columns, py::arg("names") = "time,kind,value");
}

korvel::Sources sources_of(std::optional<std::string> catalog, std::optional<std::string> hfile_path) {
  korvel::Sources s;
  s.catalog = std::move(catalog);
  s.hfile_path = std::move(hfile_path);
  return s;
}

py::object position_of(const std::optional<korvel::Position>& p) {
  // A missing position becomes None, so Python can tell it from a station at (0, 0).
  if (!p) return py::none();
  return py::make_tuple(p->latitude, p->longitude);
}

}  // namespace

// Runs when Python imports the module. The bound functions follow one pattern: arguments become
// C++ values by the helpers above, the library works on them with the interpreter lock released,
// and the results are wrapped once it is held again.
PYBIND11_MODULE(korvel, m) {
  m.doc() =
      "Tide and tidal-current predictions: KORVEL's stations, catalogue and engine.\n\n"
      "    import korvel, numpy as np\n"
      "    boston = korvel.station(\"boston\")\n"
      "    day = np.arange('2027-01-01T00:00', '2027-01-02T00:00', dtype='datetime64[m]')\n"
      "    heights = boston.heights(day)             # float64, feet above MLLW\n"
      "    week = boston.extremes('2027-01-01', '2027-01-08')  # record array: time, kind, value\n\n"
      "Times are numpy.datetime64 values of any unit, datetime objects (naive ones are UTC)\n"
      "or numbers of seconds since 1970-01-01 00:00 UTC; times given back are datetime64[ms] in UTC.\n"
      "A station or record that cannot be found raises LookupError, an argument a call cannot\n"
      "take ValueError, other failures RuntimeError, with the command line's messages.";

  // The first handler that fits wins, so the two specific exceptions stand before Error; below it,
  // a type derived from Error would come out as RuntimeError. An exception that fits none of them
  // leaves this function, and pybind11 tries its other translators.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const korvel::NotFound& e) {
      PyErr_SetString(PyExc_LookupError, e.what());
    } catch (const korvel::InvalidArgument& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const korvel::Error& e) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
    }
  });

  m.attr("__version__") = korvel::version();

  // The fields are bound read-only, so Python code cannot change a listed record. The position
  // goes through a function instead, because the optional has to become a tuple or None.
  py::class_<korvel::Record>(m, "Record", "A record of the catalogue, as find() and near() list it.")
      .def_readonly("id", &korvel::Record::id, "The station's stable id (\"tcd/8443970\"), which station() takes.")
      .def_readonly("key", &korvel::Record::key, "What station() takes to open exactly this record (\"#tcd/8443970\").")
      .def_readonly("name", &korvel::Record::name, "The whole name.")
      .def_readonly("kind", &korvel::Record::kind, "\"tide\", \"current\" or \"hydraulic current\".")
      .def_property_readonly("position", [](const korvel::Record& r) { return position_of(r.position); },
                             "(latitude, longitude) in degrees north and east, or None.")
      .def_readonly("subordinate", &korvel::Record::subordinate, "Predicted from a reference station by offsets.")
      .def_readonly("source", &korvel::Record::source, "Where the data come from.")
      .def_readonly("licence", &korvel::Record::licence, "The terms of use.")
      .def_readonly("distance_km", &korvel::Record::distance_km, "From the point near() was given; 0 for find().")
      .def("__repr__", [](const korvel::Record& r) { return "<korvel.Record " + r.key + " " + r.name + " (" + r.kind + ")>"; });

  // No constructor is bound, so Python code cannot make a Station itself; it gets one from
  // station() or from a method of another Station that returns one.
  py::class_<korvel::Station>(m, "Station",
                              "A station to predict at: a station file or a catalogue record, opened by station().")
      .def_property_readonly("name", &korvel::Station::name, "The whole name.")
      .def_property_readonly("id", &korvel::Station::id,
                             "The stable id (\"tcd/8443970\", \"noaa/8443970\", \"boston\"), which station() takes.")
      .def_property_readonly("key", &korvel::Station::key, "The file it was read from, or the record's key.")
      .def_property_readonly("position", [](const korvel::Station& s) { return position_of(s.position()); },
                             "(latitude, longitude) in degrees north and east, or None.")
      .def_property_readonly("zone", &korvel::Station::time_zone,
                             "The station's time zone (\"America/New_York\"); empty when not known.")
      .def_property_readonly("kind", &korvel::Station::kind, "\"tide\", \"current\" or \"hydraulic current\".")
      .def_property_readonly("is_current", &korvel::Station::is_current)
      .def_property_readonly("is_subordinate", &korvel::Station::is_subordinate,
                             "Predicted from a reference station by offsets: heights between its highs and lows "
                             "are interpolated.")
      .def_property_readonly("units", &korvel::Station::units, "\"ft\", \"m\" or \"kn\".")
      .def_property_readonly("datum", &korvel::Station::datum, "The datum heights are above (\"MLLW\"); empty for a current.")
      .def_property_readonly(
          "datums",
          [](const korvel::Station& s) {
            py::dict d;
            // The names become the keys, so of two datums with one name the later would stay. A
            // station without datums gives an empty dict.
            for (const korvel::Datum& x : s.datums()) d[py::str(x.name)] = x.height;
            return d;
          },
          "The datums whose heights are known: name to height above the station's datum.")
      .def_property_readonly("station_id", &korvel::Station::station_id, "The identifier at its source (\"NOS 8413320\").")
      .def_property_readonly("source", &korvel::Station::source)
      .def_property_readonly("licence", &korvel::Station::licence, "The terms of use of its data.")
      .def_property_readonly("attribution", &korvel::Station::attribution, "The notice to show with its data.")
      .def("with_datum", &korvel::Station::with_datum, py::arg("datum"),
           "The same station with its heights above another of its datums (\"MSL\"), as --datum gives them;\n"
           "LookupError for a datum it lacks (the message names those it has), ValueError at a current.")
      .def("in_metres", &korvel::Station::in_metres, "The same station with heights in metres.")
      .def("in_feet", &korvel::Station::in_feet, "The same station (a tide station) with heights in feet.")
      .def(
          "height",
          [](const korvel::Station& s, py::handle t) {
            // A plain Python float is already in seconds, so it skips the NumPy array that
            // one_time would build, which matters when height() is called in a loop. It skips the
            // NaN check there too. The test is for the exact type, so a subclass such as
            // numpy.float64 takes the general way.
            if (PyFloat_CheckExact(t.ptr())) return s.height(PyFloat_AS_DOUBLE(t.ptr()));
            return s.height(one_time(t, "the time"));
          },
          py::arg("time"), "The height (current) at one time, as a float.")
      .def(
          "heights", [](const korvel::Station& s, py::handle t) { return values_at(s, t, false); }, py::arg("times"),
          "The heights (currents) at the times, a float64 array of their shape (a float for one time).\n"
          "NaT and times outside the years 1 to 9999 give NaN.")
      .def(
          "rates", [](const korvel::Station& s, py::handle t) { return values_at(s, t, true); }, py::arg("times"),
          "The rates of change per hour at the times, as heights() gives the heights.")
      .def(
          "extremes",
          [](const korvel::Station& s, py::handle start, py::handle end) {
            // Both ends are converted while the interpreter lock is held, since one_time handles
            // Python objects. The two may be of different types, a text and a number for instance,
            // as both become seconds.
            const double a = one_time(start, "start"), b = one_time(end, "end");
            // Declared outside the block so that the events outlive it: the search fills them
            // without the interpreter lock, and record_array, which makes Python objects, needs
            // the lock back.
            std::vector<korvel::Event> events;
            {
              py::gil_scoped_release release;
              events = s.extremes(a, b);
            }
            return record_array(events);
          },
          py::arg("start"), py::arg("end"),
          "The highs and lows (floods and ebbs) in [start, end), as a record array of time\n"
          "(datetime64[ms], UTC), kind (\"high\", \"low\", \"flood\", \"ebb\") and value.")
      .def(
          "events",
          [](const korvel::Station& s, py::handle start, py::handle end, std::vector<double> crossings, bool extremes,
             bool slack, bool sun, bool moon) {
            const double a = one_time(start, "start"), b = one_time(end, "end");
            // The five fields are set from the arguments, so the defaults a Python caller sees are
            // those of the py::arg list below (extremes and slack on, sun and moon off), whatever
            // EventOptions itself starts with.
            korvel::EventOptions o;
            // pybind11 has already copied the Python sequence into this vector, which belongs to
            // the call, so it can be moved on.
            o.crossings = std::move(crossings);
            o.extremes = extremes;
            o.slack = slack;
            o.sun = sun;
            o.moon = moon;
            std::vector<korvel::Event> events;
            {
              py::gil_scoped_release release;
              events = s.events(a, b, o);
            }
            return record_array(events);
          },
          py::arg("start"), py::arg("end"), py::kw_only(), py::arg("crossings") = std::vector<double>{},
          py::arg("extremes") = true, py::arg("slack") = true, py::arg("sun") = false, py::arg("moon") = false,
          "The events in [start, end), each to the second, as a record array of time, kind and value:\n"
          "the highs and lows, slack water at a current station, the water rising or falling through\n"
          "each level of crossings (the value is the level), and with sun or moon their rising and\n"
          "setting, the moon's phases and the days without sunrise or sunset.")
      .def("__repr__", [](const korvel::Station& s) { return "<korvel.Station " + s.key() + ": " + s.name() + ">"; });

  m.def(
      "station",
      [](const std::string& name, std::optional<std::string> catalog, std::optional<std::string> hfile_path) {
        // None from Python arrives as an empty optional and stays empty in Sources, so an option
        // left out differs from an empty text.
        const korvel::Sources sources = sources_of(std::move(catalog), std::move(hfile_path));
        // Held until the function returns. Name and sources are C++ values by now, so opening the
        // station touches no Python object, and pybind11 wraps the result after the lock is back.
        py::gil_scoped_release release;
        return korvel::Station::open(name, sources);
      },
      py::arg("name"), py::kw_only(), py::arg("catalog") = py::none(), py::arg("hfile_path") = py::none(),
      "The station a name gives, found as the command line finds its STATION: a station file (a path,\n"
      "or a name here or among the installed stations, \"boston\"), else a catalogue record by its key\n"
      "(\"#807\", \"ticon/brest-822-fra-uhslc_fd\"), whole name or words. catalog: a TCD or TideBase file\n"
      "or folder to use instead (--catalog); hfile_path: instead of the HFILE_PATH variable.\n"
      "Raises LookupError when none is found or several records fit (the message lists them).");
  m.def(
      "find",
      [](const std::string& words, std::optional<std::string> catalog, std::optional<std::string> hfile_path) {
        const korvel::Sources sources = sources_of(std::move(catalog), std::move(hfile_path));
        // The search works on C++ values alone; the records become Python objects after this guard
        // has ended.
        py::gil_scoped_release release;
        return korvel::find(words, sources);
      },
      py::arg("words"), py::kw_only(), py::arg("catalog") = py::none(), py::arg("hfile_path") = py::none(),
      "The catalogue's records whose names hold every word, in any order (letter case and accents free).");
  py::class_<korvel::Constituent>(m, "Constituent", "One constituent of a harmonic analysis.")
      .def_readonly("name", &korvel::Constituent::name)
      .def_readonly("frequency_cph", &korvel::Constituent::frequency_cph, "Cycles per hour.")
      .def_readonly("amplitude", &korvel::Constituent::amplitude, "In the record's units (a current: its east component's).")
      .def_readonly("amplitude_ci", &korvel::Constituent::amplitude_ci, "The half-width of its 95 % interval.")
      .def_readonly("phase", &korvel::Constituent::phase, "The Greenwich phase lag, degrees [0, 360).")
      .def_readonly("phase_ci", &korvel::Constituent::phase_ci, "The half-width of its 95 % interval.")
      .def_readonly("snr", &korvel::Constituent::snr, "(amplitude / standard error) squared.")
      .def_readonly("major", &korvel::Constituent::major, "A current: the tidal ellipse's major semi-axis.")
      .def_readonly("minor", &korvel::Constituent::minor, "A current: the minor semi-axis, negative when clockwise.")
      .def_readonly("inclination", &korvel::Constituent::inclination, "A current: degrees counterclockwise from east.")
      .def_readonly("ellipse_phase", &korvel::Constituent::ellipse_phase, "A current: the phase along the major axis.")
      .def("__repr__", [](const korvel::Constituent& c) {
        return "<korvel.Constituent " + c.name + " " + std::to_string(c.amplitude) + " " + std::to_string(c.phase) + ">";
      });
  py::class_<korvel::Analysis>(m, "Analysis", "The result of korvel.analyse().")
      .def_readonly("current", &korvel::Analysis::current)
      .def_readonly("samples", &korvel::Analysis::samples, "The values fitted (gaps left out).")
      .def_property_readonly(
          "reference_time",
          [](const korvel::Analysis& a) {
            // NumPy builds a datetime64 from a whole number and a unit, so the seconds are first
            // rounded to milliseconds: 1.5 s becomes 1500 with "ms".
            return numpy().attr("datetime64")(static_cast<std::int64_t>(std::llround(a.reference_time * 1000.0)), "ms");
          },
          "The record's centre, where the mean holds (datetime64[ms], UTC).")
      .def_readonly("mean", &korvel::Analysis::mean)
      .def_readonly("trend_per_year", &korvel::Analysis::trend_per_year)
      .def_readonly("residual_rms", &korvel::Analysis::residual_rms)
      .def_readonly("variance_explained", &korvel::Analysis::variance_explained)
      .def_readonly("principal_axis", &korvel::Analysis::principal_axis)
      .def_readonly("constituents", &korvel::Analysis::constituents, "In order of frequency.")
      .def_readonly("remarks", &korvel::Analysis::remarks)
      .def("__getitem__",
           [](const korvel::Analysis& a, const std::string& name) {
             // Lets Python write analysis["M2"]. Names are compared exactly, letter case included,
             // and the first match is returned as a copy, which does not depend on the analysis
             // staying alive. A name that is not there raises KeyError, as a dict does.
             for (const korvel::Constituent& c : a.constituents)
               if (c.name == name) return c;
             throw py::key_error(name + " was not fitted");
           })
      .def("__repr__", [](const korvel::Analysis& a) {
        return "<korvel.Analysis of " + std::to_string(a.samples) + " values, " + std::to_string(a.constituents.size()) +
               " constituents>";
      });
  m.def(
      "analyse",
      [](py::handle times, py::handle values, py::object north, std::optional<double> latitude, bool trend,
         double rayleigh, std::vector<std::string> constituents, bool robust) {
        // Only the seconds are used and the shape is dropped. The values below are flattened in
        // the same C order, so time i belongs to value i even for arrays of more than one
        // dimension.
        const Times t = times_of(times);
        py::array_t<double, py::array::c_style | py::array::forcecast> east(numpy().attr("ravel")(values));
        // Copied into a vector so that the fit, which runs without the interpreter lock, does not
        // read memory that belongs to a NumPy array another thread could change.
        std::vector<double> u(east.data(), east.data() + east.size());
        // Stays empty without north; the call at the end then takes the overload for a single
        // series and leaves it out.
        std::vector<double> v;
        if (!north.is_none()) {
          py::array_t<double, py::array::c_style | py::array::forcecast> n(numpy().attr("ravel")(north));
          v.assign(n.data(), n.data() + n.size());
        }
        korvel::AnalysisOptions o;
        o.latitude = latitude;
        o.trend = trend;
        o.rayleigh = rayleigh;
        o.constituents = std::move(constituents);
        o.robust = robust;
        // Declared last so that it is destroyed first: the interpreter lock is back before east
        // lets go of its NumPy array, which changes a Python reference count. Moving this line
        // above the arrays would break that.
        py::gil_scoped_release release;
        // Asking whether north is None only compares pointers, so it needs no interpreter lock.
        // The answer chooses between the fit of heights and that of a current's two components.
        return north.is_none() ? korvel::analyse(t.seconds, u, o) : korvel::analyse(t.seconds, u, v, o);
      },
      py::arg("times"), py::arg("values"), py::kw_only(), py::arg("north") = py::none(),
      py::arg("latitude") = py::none(), py::arg("trend") = true, py::arg("rayleigh") = 1.0,
      py::arg("constituents") = std::vector<std::string>{}, py::arg("robust") = false,
      "The harmonic analysis of a record, as korvel --analyse makes it: the mean, a linear trend\n"
      "(unless trend=False) and the constituents the record resolves by the Rayleigh criterion (or\n"
      "those named), with their 95 % intervals and SNR. times as heights() takes them, in increasing\n"
      "order; values the heights (NaN: a gap), or with north given a current's east component.\n"
      "Raises ValueError for a record that cannot be fitted, with the command line's message.");
  m.def(
      "near",
      [](double latitude, double longitude, int count, std::optional<std::string> catalog,
         std::optional<std::string> hfile_path) {
        // The point and the count may be given by position, but the two sources only by name, as
        // in station() and find(), so a path cannot slip into the place of a number.
        const korvel::Sources sources = sources_of(std::move(catalog), std::move(hfile_path));
        py::gil_scoped_release release;
        return korvel::near(latitude, longitude, count, sources);
      },
      py::arg("latitude"), py::arg("longitude"), py::arg("count") = 10, py::kw_only(), py::arg("catalog") = py::none(),
      py::arg("hfile_path") = py::none(), "The count records nearest to a point (degrees north and east), nearest first.");
}
