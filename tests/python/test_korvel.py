"""The Python module against the command line: the same stations give the
same rows; times of every datetime64 unit and of aware datetimes in any zone;
errors as Python exceptions; a million heights in one call; the module as
installed under a prefix.

Run by ctest with Debian's python3 -m pytest, PYTHONPATH the build's python
folder, KORVEL_BINARY the build's korvel, KORVEL_CMAKE and KORVEL_BUILD_DIR
for the installation."""
import csv
import datetime as dt
import io
import os
import subprocess
import sys
import tempfile
import zoneinfo

import numpy as np
import pytest

import korvel

KORVEL = os.environ["KORVEL_BINARY"]

# A bundled station file (tide), a bundled current, a TCD reference record,
# a TCD subordinate record, a TCD current record and a world record.
STATIONS = ["BOSTON", "CHSHRBRC", "#74", "#2169", "#1356", "ticon/brest-822-fra-uhslc_fd"]
FROM, TO = "2027-03-01", "2027-03-10"  # the command line's dates, both included
START, END = np.datetime64(FROM), np.datetime64(TO) + np.timedelta64(1, "D")


def command_line_rows(station, *options):
    name = station if not station.startswith("ticon/") else "#" + station
    out = subprocess.run([KORVEL, name, *options, "--from", FROM, "--to", TO, "--utc", "--format", "csv"],
                         check=True, capture_output=True, text=True).stdout
    return list(csv.DictReader(io.StringIO(out)))


def subprocess_hourly(station, day, *options):
    name = station if not station.startswith("ticon/") else "#" + station
    out = subprocess.run([KORVEL, name, "--hourly", "--from", day, "--to", day, "--utc", "--format", "csv", *options],
                         check=True, capture_output=True, text=True).stdout
    return [r for r in csv.DictReader(io.StringIO(out)) if r["time"].startswith(day)]


def iso(t):
    """A datetime64[ms] as the command line writes a time: to the second, UTC."""
    seconds = (t.astype("int64") + 500) // 1000
    return str(np.datetime64(int(seconds), "s")) + "+00:00"


def three(v):
    """A value as the command line writes it: three decimals, no minus sign on a zero."""
    text = f"{v:.3f}"
    return "0.000" if text == "-0.000" else text


def within_range(rows):
    return [r for r in rows if np.datetime64(r["time"][:19]) < END]


@pytest.mark.parametrize("name", STATIONS)
def test_extremes_and_events_are_the_command_lines(name):
    s = korvel.station(name)
    expected = within_range(command_line_rows(name, "--highs-lows"))
    got = s.extremes(START, END)
    assert len(expected) > 20
    assert [(iso(t), k, three(v)) for t, k, v in got] == [(r["time"], r["kind"], r["value"]) for r in expected]

    # --events: the extremes to the second, slack water, sun and moon.
    expected = command_line_rows(name, "--events")
    got = s.events(START, END, sun=True, moon=True)
    assert len(expected) > 40
    assert [(iso(t), k) for t, k, v in got] == [(r["time"], r["kind"]) for r in expected]
    assert [three(v) for t, k, v in got if k not in ("sunrise", "sunset", "moonrise", "moonset") and "moon" not in k] \
        == [r["value"] for r in expected if r["value"] and r["kind"] not in ("sunrise", "sunset", "moonrise", "moonset")
            and "moon" not in r["kind"]]


@pytest.mark.parametrize("name", STATIONS)
def test_heights_are_the_command_lines(name):
    s = korvel.station(name)
    rows = command_line_rows(name, "--hourly") + subprocess_hourly(name, "1990-12-31")
    times = np.array([r["time"][:19] for r in rows], dtype="datetime64[s]")
    assert len(rows) == 10 * 24 + 24
    assert [three(v) for v in s.heights(times)] == [r["value"] for r in rows]


def test_times_of_every_datetime64_unit_and_of_aware_datetimes_in_any_zone():
    s = korvel.station("BOSTON")
    base = np.arange("2027-06-01T00:00", "2027-06-02T00:00", np.timedelta64(20, "m"), dtype="datetime64[m]")
    expected = s.heights(base)
    for unit in ("s", "ms", "us", "ns"):
        assert np.array_equal(s.heights(base.astype(f"datetime64[{unit}]")), expected), unit
    seconds = base.astype("datetime64[s]").astype("int64").astype("float64")
    assert np.array_equal(s.heights(seconds), expected)
    # Calendar units: a day and a month are 0 h UTC of their first day.
    assert s.heights(np.datetime64("2027-06", "M")) == s.heights(np.datetime64("2027-06-01T00:00:00"))
    for zone in ("America/New_York", "Asia/Kolkata", "Pacific/Chatham", "UTC"):
        tz = zoneinfo.ZoneInfo(zone)
        aware = [dt.datetime.fromtimestamp(float(t), tz) for t in seconds]
        assert np.array_equal(s.heights(aware), expected), zone
    naive = [dt.datetime(2027, 6, 1, 0, 20), dt.datetime(2027, 6, 1, 1, 0)]
    assert np.array_equal(s.heights(naive), expected[[1, 3]]), "naive datetimes are UTC"
    # The shape is kept; NaT gives NaN; one time gives a float.
    grid = s.heights(base.reshape(6, 12))
    assert grid.shape == (6, 12) and grid.dtype == np.float64
    with_nat = s.heights(np.array(["2027-06-01T00:20", "NaT"], dtype="datetime64[m]"))
    assert with_nat[0] == expected[1] and np.isnan(with_nat[1])
    assert isinstance(s.heights(base[1]), float) and s.heights(base[1]) == expected[1]
    assert s.height(float(seconds[1])) == expected[1] == s.height(base[1])
    rates = s.rates(base)
    assert rates.shape == base.shape and np.all(np.sign(rates[1:-1]) != 0)


def test_errors_are_python_exceptions_with_the_command_lines_messages():
    with pytest.raises(LookupError, match="neither a station file"):
        korvel.station("no-such-station-anywhere")
    with pytest.raises(LookupError, match="fits 3 catalogue stations"):
        korvel.station("sydney")
    s = korvel.station("BOSTON")
    with pytest.raises(ValueError, match="ends before it starts"):
        s.extremes("2027-02-01", "2027-01-01")
    with pytest.raises(ValueError, match="years 1 to 9999"):
        s.extremes("2027-01-01", np.datetime64("10000-01-02"))
    with pytest.raises(ValueError, match="no curve of its own"):
        korvel.station("#2169").events("2027-01-01", "2027-01-02", crossings=[5.0])
    with pytest.raises(TypeError):
        s.heights(np.array([True, False]))
    with pytest.raises(ValueError):
        korvel.near(91, 0)


def test_a_million_heights_in_one_call():
    s = korvel.station("ticon/brest-822-fra-uhslc_fd")
    times = np.datetime64("2027-01-01") + np.arange(1_000_000) * np.timedelta64(60, "s")
    h = s.heights(times)
    assert h.shape == (1_000_000,) and h.dtype == np.float64 and np.all(np.isfinite(h))
    for i in (0, 123_456, 999_999):
        assert h[i] == pytest.approx(s.height(float(times[i].astype("datetime64[s]").astype("int64"))), abs=1e-9)
    assert 0 < h.min() and h.max() < 9  # metres above LAT at Brest


def test_properties_and_searches():
    brest = korvel.station("ticon/brest-822-fra-uhslc_fd")
    assert brest.name == "Brest" and brest.units == "m" and brest.zone == "Europe/Paris"
    assert brest.position == pytest.approx((48.38, -4.49), abs=0.05)
    assert brest.licence == "CC BY 4.0" and "TICON" in brest.attribution
    assert brest.datum == "LAT" and brest.datums["LAT"] == 0 and brest.datums["MSL"] > 3
    boston = korvel.station("#74")
    assert boston.units == "ft" and boston.datum == "MLLW" and boston.kind == "tide" and not boston.is_current
    assert korvel.station("#1356").units == "kn" and korvel.station("#1356").is_current
    assert korvel.station("#2169").is_subordinate
    assert [r.name for r in korvel.find("sydney")] == [
        "North Sydney", "Sydney Fort Denison", "Sydney Port Jackson"]
    nearest = korvel.near(48.38, -4.49, count=5)
    assert len(nearest) == 5 and nearest[0].name == "Brest" and nearest[0].distance_km < 5
    assert [r.distance_km for r in nearest] == sorted(r.distance_km for r in nearest)
    assert korvel.station(nearest[0].key).name == "Brest"
    metres = korvel.station("BOSTON").in_metres()
    assert metres.units == "m"
    assert metres.height(1.8e9) == pytest.approx(korvel.station("BOSTON").height(1.8e9) * 0.3048, rel=1e-6)


def test_the_module_imports_from_an_installed_prefix():
    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "prefix")
        subprocess.run([os.environ["KORVEL_CMAKE"], "--install", os.environ["KORVEL_BUILD_DIR"], "--prefix", prefix],
                       check=True, capture_output=True)
        packages = os.path.join(prefix, "local", "lib", f"python3.{sys.version_info.minor}", "dist-packages")
        assert os.path.isfile(os.path.join(packages, "korvel.pyi"))
        script = ("import korvel; s = korvel.station('boston'); "
                  "print(korvel.__file__); print(s.key); print(len(s.extremes('2027-01-01', '2027-01-02')))")
        env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
        env["PYTHONPATH"] = packages
        out = subprocess.run([sys.executable, "-c", script], check=True, capture_output=True, text=True, cwd=tmp,
                             env=env).stdout.split("\n")
        assert out[0].startswith(packages)
        # The installed stations, found from the module's own place.
        assert out[1] == os.path.join(prefix, "share", "korvel", "stations", "BOSTON.TD4")
        assert out[2] == "4"


def test_ids_and_datums_as_the_command_line_gives_them():
    boston = korvel.station("BOSTON")
    assert boston.id == "boston"
    record = korvel.station("#74")
    assert record.id.startswith("tcd/") and korvel.station(record.id).name == record.name
    assert [r.id for r in korvel.find("Boston, Boston Harbor")][0] == record.id
    brest = korvel.station("ticon/brest-822-fra-uhslc_fd")
    assert brest.id == "ticon/brest-822-fra-uhslc_fd"
    # Another datum: the command line's --datum rows, and the datums' heights moved with it.
    msl = brest.with_datum("MSL")
    assert msl.datum == "MSL" and msl.datums["MSL"] == 0
    assert msl.datums["LAT"] == pytest.approx(-brest.datums["MSL"])
    rows = subprocess_hourly("ticon/brest-822-fra-uhslc_fd", "2027-03-01", "--datum", "MSL")
    times = np.array([r["time"][:19] for r in rows], dtype="datetime64[s]")
    assert len(rows) == 24 and [three(v) for v in msl.heights(times)] == [r["value"] for r in rows]
    # Datums in the units asked for.
    feet = brest.in_feet()
    assert feet.units == "ft" and feet.datums["MSL"] == pytest.approx(brest.datums["MSL"] / 0.3048)
    with pytest.raises(LookupError, match="no such datum; it has LAT"):
        brest.with_datum("NAVD88")
    with pytest.raises(ValueError, match="a current station has no datum"):
        korvel.station("CHSHRBRC").with_datum("MSL")


HONOLULU = os.path.join(os.path.dirname(__file__), "..", "data", "analysis", "honolulu-2010", "observations.csv")


def test_analysis_is_the_command_lines():
    """January at Honolulu fitted through the module gives the command line's constants, to the
    digits its JSON writes; NaN values are gaps; a record too short is a ValueError."""
    with open(HONOLULU) as f:
        rows = list(csv.DictReader(f))[:744]
    with tempfile.TemporaryDirectory() as folder:
        record = os.path.join(folder, "january.csv")
        with open(record, "w") as f:
            f.write("time,sea_level_mm\n")
            for r in rows:
                f.write(f"{r['time']},{r['sea_level_mm']}\n")
        out = subprocess.run([KORVEL, "--analyse", record, "--latitude", "21", "--units", "mm", "--format", "json"],
                             check=True, capture_output=True, text=True).stdout
    import json
    expected = {c["name"]: c for c in json.loads(out)["constituents"]}

    times = np.array([r["time"][:19] for r in rows], dtype="datetime64[s]")
    values = np.array([float(r["sea_level_mm"]) for r in rows])
    fit = korvel.analyse(times, values, latitude=21)
    assert [c.name for c in fit.constituents] == list(expected)
    for c in fit.constituents:
        assert c.amplitude == pytest.approx(expected[c.name]["amplitude"], abs=1e-3)
        assert c.phase == pytest.approx(expected[c.name]["phase_deg"], abs=1e-2)
    assert fit["M2"].snr > 100 and fit.samples == 744

    gappy = values.copy()
    gappy[100:110] = np.nan
    assert korvel.analyse(times, gappy, latitude=21).samples == 734
    with pytest.raises(ValueError):
        korvel.analyse(times[:5], values[:5])
    with pytest.raises(ValueError, match="constituent table"):
        korvel.analyse(times, values, constituents=["M2", "XX9"])
