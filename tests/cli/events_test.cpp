// The events report: slack water and level crossings against the zeros of
// the program's own minute series (found again here, independently), and
// against a peer predictor's events from the same harmonics; the sun and
// the moon against the peer; polar day and night; iCalendar output read by
// an independent parser; the options' rules.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "cli/event_formats.h"
#include "queries/rows.h"
#include "queries/station_lookup.h"
#include "queries/times.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/cli/cli_fixture.h"

namespace {

using cli_tests::CliTest;
using cli_tests::csv_rows;
using cli_tests::instant_of;
using cli_tests::lines_of;
using cli_tests::Output;
using cli_tests::parse_iso;

// A job of the report on the station file over the dates, in UTC.
reports::Job job_of(const std::filesystem::path& path, reports::Report report, const std::string& from,
                    const std::string& to) {
  reports::Job job;
  job.report = report;
  job.station = reports::load_station(path);
  job.file = path.filename().string();
  job.path = path.string();
  job.start = *reports::date_record(*reports::parse_date(from), reports::Calendar::ByDate);
  job.end = *reports::date_record(*reports::parse_date(to), reports::Calendar::ByDate);
  job.clock = reports::Clock::utc(job.station);
  job.search_threads = 1;
  return job;
}

// The instants at which a minute series crosses the level, found here by
// linear interpolation between the two samples around each change of side
// (at a hydraulic current of the smooth sum S whose signed root plus the
// mean flow z0 is the value: S = (v - z0) |v - z0|), and whether it rises.
struct Zero {
  double instant;
  bool rising;
};
std::vector<Zero> zeros_of_series(const std::vector<reports::Row>& series, double level, bool hydraulic,
                                  double z0 = 0) {
  const auto sum = [&](double v) { return (v - z0) * std::fabs(v - z0); };
  const auto smooth = [&](double v) { return hydraulic ? sum(v) - sum(level) : v - level; };
  std::vector<Zero> out;
  for (size_t i = 1; i < series.size(); ++i) {
    const double a = smooth(series[i - 1].value), b = smooth(series[i].value);
    if ((a >= 0) == (b >= 0)) continue;
    const double f = a / (a - b);
    out.push_back({series[i - 1].instant + f * (series[i].instant - series[i - 1].instant), b > a});
  }
  return out;
}

// The minute series of the job's range.
std::vector<reports::Row> minute_series(reports::Job job) {
  job.report = reports::Report::At;
  job.at_date = job.start;
  job.at_hour = 0;
  job.at_minutes = 0;
  job.interval = 1;
  job.count = static_cast<int>(std::lround((job.end.JD + 1 - job.start.JD) * 1440)) + 1;
  return reports::given_values(job);
}

// The rows of the given kinds.
std::vector<reports::Row> of_kinds(const std::vector<reports::Row>& rows, std::set<reports::Kind> kinds) {
  std::vector<reports::Row> out;
  for (const reports::Row& r : rows)
    if (kinds.count(r.kind)) out.push_back(r);
  return out;
}

// Each event found matches one zero of the series, within the tolerance in
// seconds, of the same direction; none left over either side.
void expect_matches(const std::vector<reports::Row>& events, const std::vector<Zero>& zeros, reports::Kind rising,
                    double tolerance, const std::string& what) {
  ASSERT_EQ(events.size(), zeros.size()) << what;
  ASSERT_GT(events.size(), 10u) << what;
  double worst = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_NEAR(events[i].instant, zeros[i].instant, tolerance) << what << " event " << i;
    EXPECT_EQ(events[i].kind == rising, zeros[i].rising) << what << " event " << i;
    worst = std::max(worst, std::fabs(events[i].instant - zeros[i].instant));
  }
  std::printf("%s: %zu events, worst %.3f s from the series' zeros\n", what.c_str(), events.size(), worst);
}

class EventsTest : public CliTest {
 protected:
  EventsTest() {
    std::filesystem::copy_file(std::filesystem::path(KORVEL_STATIONS) / "HELLGATE.CR4", folder.path() / "HELLGATE.CR4");
    std::filesystem::copy_file(std::filesystem::path(KORVEL_STATIONS) / "SEATTLE.TD4", folder.path() / "SEATTLE.TD4");
  }
  // A station of the harmonics database, imported into the folder.
  std::filesystem::path imported(const std::string& record, const std::string& base) const {
    const Output run = korvel("--catalog " + catalog_tests::kDebianFile + " --import " + record + " --as " + base);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* ext : {".TD4", ".CR4"})
      if (std::filesystem::exists(folder.path() / (base + ext))) return folder.path() / (base + ext);
    ADD_FAILURE() << base << " not imported";
    return {};
  }
};

TEST_F(EventsTest, SlackWaterAtThreeCurrentStationsLiesWithinASecondOfTheZerosOfTheMinuteSeries) {
  // Charleston Harbor, Hell Gate (a hydraulic current) and The Narrows in
  // Puget Sound, from the harmonics database.
  for (const std::filesystem::path& path :
       {folder.path() / "CHSHRBRC.CR4", folder.path() / "HELLGATE.CR4", imported("1356", "NARROWS")}) {
    reports::Job job = job_of(path, reports::Report::Events, "2027-03-01", "2027-03-31");
    job.events.slack = true;
    const bool hydraulic = job.station.KTIDTYP == 2;
    const std::vector<reports::Row> rows = reports::event_rows(job);
    const auto slack = of_kinds(rows, {reports::Kind::SlackBeforeFlood, reports::Kind::SlackBeforeEbb});
    for (const reports::Row& r : slack) EXPECT_EQ(r.value, 0.0);
    expect_matches(slack, zeros_of_series(minute_series(job), 0.0, hydraulic, job.station.Z0), reports::Kind::SlackBeforeFlood, 1.0,
                   path.filename().string());
    // Slack water alternates with the floods and ebbs: before flood, a
    // flood, before ebb, an ebb.
    const auto sequence = of_kinds(rows, {reports::Kind::SlackBeforeFlood, reports::Kind::SlackBeforeEbb,
                                          reports::Kind::Flood, reports::Kind::Ebb});
    for (size_t i = 1; i < sequence.size(); ++i) {
      const reports::Kind a = sequence[i - 1].kind, b = sequence[i].kind;
      if (a == reports::Kind::SlackBeforeFlood) {
        EXPECT_EQ(b, reports::Kind::Flood) << i;
      }
      if (a == reports::Kind::SlackBeforeEbb) {
        EXPECT_EQ(b, reports::Kind::Ebb) << i;
      }
    }
  }
}

TEST_F(EventsTest, CrossingsOfAYearAtAMixedTideStationAreEveryOneOfTheMinuteSeries) {
  // Seattle's mixed tide: the lower high and higher low come close to
  // these levels, where a walk could step over a crossing.
  reports::Job job = job_of(folder.path() / "SEATTLE.TD4", reports::Report::Events, "2027-01-01", "2027-12-31");
  job.events.levels = {3.0, 8.5};
  const std::vector<reports::Row> rows = reports::event_rows(job);
  const std::vector<reports::Row> series = minute_series(job);
  for (const double level : job.events.levels) {
    std::vector<reports::Row> crossings;
    for (const reports::Row& r : of_kinds(rows, {reports::Kind::RisingThrough, reports::Kind::FallingThrough}))
      if (r.value == level) crossings.push_back(r);
    // Each crossing lies between a sample on either side of the level.
    for (const reports::Row& c : crossings) {
      const auto after = std::upper_bound(series.begin(), series.end(), c.instant,
                                          [](double t, const reports::Row& r) { return t < r.instant; });
      ASSERT_TRUE(after != series.begin() && after != series.end());
      const size_t i = static_cast<size_t>(after - series.begin()) - 1;
      const double a = series[i].value - level, b = series[i + 1].value - level;
      EXPECT_TRUE((a < 0) != (b < 0) || a == 0 || b == 0) << "crossing of " << level << " at " << c.instant;
    }
    expect_matches(crossings, zeros_of_series(series, level, false), reports::Kind::RisingThrough, 1.0,
                   "SEATTLE.TD4 level " + std::to_string(level));
  }
}

// A peer's events file: kind (in this program's names) to its instants.
std::map<std::string, std::vector<double>> peer_events(const std::string& file, bool current) {
  std::ifstream in(std::string(KORVEL_TEST_DATA) + "/events/peer/" + file);
  EXPECT_TRUE(in) << file;
  const std::map<std::string, std::string> names = {{"slack_flood", "slack_before_flood"},
                                                    {"slack_ebb", "slack_before_ebb"},
                                                    {"mark_rising", "rising_through"},
                                                    {"mark_falling", "falling_through"},
                                                    {"high", current ? "flood" : "high"},
                                                    {"low", current ? "ebb" : "low"}};
  std::map<std::string, std::vector<double>> out;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const std::string time = line.substr(0, line.find(','));
    std::string kind = line.substr(line.rfind(',') + 1);
    if (names.count(kind)) kind = names.at(kind);
    out[kind].push_back(static_cast<double>(instant_of(parse_iso(time.substr(0, 19) + "+00:00"))));
  }
  return out;
}

// The median distance from each of the peer's events to the nearest of
// ours of its kind, kind by kind; the counts within a few (events at the
// range's ends, a weak slack one finds and the other does not).
void expect_near_peer(const Output& csv, const std::string& file, bool current,
                      const std::map<std::string, double>& medians) {
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::map<std::string, std::vector<double>> ours;
  for (const auto& r : csv_rows(csv.out))
    if (r[0] != "station") ours[r[2]].push_back(static_cast<double>(instant_of(parse_iso(r[1]))));
  const auto peer = peer_events(file, current);
  for (const auto& [kind, limit] : medians) {
    ASSERT_TRUE(peer.count(kind) && ours.count(kind)) << file << " " << kind;
    const std::vector<double>& mine = ours[kind];
    std::vector<double> distances;
    for (const double t : peer.at(kind)) {
      const auto at = std::lower_bound(mine.begin(), mine.end(), t);
      double d = 1e9;
      if (at != mine.end()) d = std::min(d, *at - t);
      if (at != mine.begin()) d = std::min(d, t - *(at - 1));
      distances.push_back(d);
    }
    std::sort(distances.begin(), distances.end());
    const double median = distances[distances.size() / 2];
    EXPECT_LT(median, limit) << file << " " << kind;
    EXPECT_NEAR(static_cast<double>(mine.size()), static_cast<double>(peer.at(kind).size()), 3) << file << " " << kind;
    std::printf("%s %s: %zu events, median %.0f s from the peer's\n", file.c_str(), kind.c_str(), mine.size(), median);
  }
}

TEST_F(EventsTest, SlackAndCrossingsSunAndMoonWithinAMinuteMedianOfAPeersEvents) {
  const auto within = [](std::initializer_list<const char*> kinds, double seconds) {
    std::map<std::string, double> m;
    for (const char* k : kinds) m[k] = seconds;
    return m;
  };
  const auto sky = within({"sunrise", "sunset", "moonrise", "moonset"}, 60);
  // The peer's moon phases differ from PyEphem's by up to three minutes
  // (ours by well under one: tests/engine/sun_moon_test.cpp).
  const auto phases = within({"new_moon", "first_quarter", "full_moon", "last_quarter"}, 180);
  const auto merged = [](std::map<std::string, double> a, const std::map<std::string, double>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  const std::string h1 = " --events --utc --from 2027-01-01 --to 2027-06-30 --format csv";
  expect_near_peer(korvel("CHSHRBRC.CR4" + h1), "CHSHRBRC-2027H1.csv", true,
                   merged(within({"slack_before_flood", "slack_before_ebb", "flood", "ebb"}, 60), sky));
  expect_near_peer(korvel("HELLGATE.CR4" + h1), "HELLGATE-2027H1.csv", true,
                   within({"slack_before_flood", "slack_before_ebb", "flood", "ebb"}, 60));
  const std::string year = " --events --utc --from 2027-01-01 --to 2027-12-31 --format csv";
  expect_near_peer(korvel("BOSTON.TD4 --crossing 5.0" + year), "BOSTON-2027.csv", false,
                   merged(merged(within({"rising_through", "falling_through", "high", "low"}, 60), sky), phases));
  imported("976", "NOME");
  expect_near_peer(korvel("NOME.TD4" + year), "NOME-2027.csv", false, sky);
}

TEST_F(EventsTest, SlackAtASubordinateCurrentStationIsItsReferencesShiftedByItsOffsets) {
  // The Tee, Cooper River: the record's offsets to Charleston Harbor.
  const std::string args = "--catalog " + catalog_tests::kDebianFile +
                           " 'the tee 0.4 mile' --events --utc --from 2027-01-01 --to 2027-06-30 --format json";
  const Output json = korvel(args);
  ASSERT_EQ(json.status, 0) << json.err;
  nlohmann::json doc = nlohmann::json::parse(json.out);
  if (doc.is_array()) {
    ASSERT_EQ(doc.size(), 1u);
    doc = doc[0];
  }
  ASSERT_TRUE(doc["station"].contains("subordinate"));
  // The rows as CSV lines of the columns the comparison reads.
  Output csv;
  csv.status = 0;
  for (const auto& row : doc["rows"]) csv.out += "TEE," + row["time"].get<std::string>() + "," + row["kind"].get<std::string>() + "\n";
  expect_near_peer(csv, "THE-TEE-COOPER-RIVER-2027H1.csv", true,
                   {{"slack_before_flood", 60}, {"slack_before_ebb", 60}, {"flood", 60}, {"ebb", 60}});
  // Its floods are the reference's times 0.6, its ebbs 0.9.
  nlohmann::json reference = nlohmann::json::parse(
      korvel("CHSHRBRC.CR4 --events --utc --from 2027-01-01 --to 2027-01-01 --format json").out);
  if (reference.is_array()) reference = reference[0];
  double reference_flood = 0;
  for (const auto& row : reference["rows"])
    if (row["kind"] == "flood") reference_flood = std::max(reference_flood, row["value"].get<double>());
  double flood = 0;
  for (const auto& row : doc["rows"])
    if (row["kind"] == "flood" && row["time"].get<std::string>().substr(0, 10) == "2027-01-01")
      flood = std::max(flood, row["value"].get<double>());
  EXPECT_NEAR(flood, 0.6 * reference_flood, 0.002);
  // Level crossings need the curve between the highs and lows.
  const Output crossing = korvel("--catalog " + catalog_tests::kDebianFile + " 'the tee 0.4 mile' --events --crossing 1");
  EXPECT_EQ(crossing.status, 1);
  EXPECT_NE(crossing.err.find("no level crossings"), std::string::npos) << crossing.err;
}

TEST_F(EventsTest, PolarNightAndPolarDayAtBarrowAreSaidSoAndItsSunrisesAreThePeers) {
  imported("993", "BARROW");
  const Output csv = korvel("BARROW.TD4 --events --utc --from 2027-01-01 --to 2027-12-31 --format csv");
  expect_near_peer(csv, "BARROW-2027.csv", false, {{"sunrise", 60}, {"sunset", 60}, {"moonrise", 60}, {"moonset", 60}});
  std::map<std::string, std::set<std::string>> days;  // kind to the dates it has
  for (const auto& r : csv_rows(csv.out)) days[r[2]].insert(r[1].substr(0, 10));
  // Mid-winter and mid-summer say so, the equinoxes have a sunrise.
  EXPECT_TRUE(days["polar_night"].count("2027-12-21"));
  EXPECT_TRUE(days["polar_day"].count("2027-06-21"));
  EXPECT_TRUE(days["sunrise"].count("2027-03-20"));
  EXPECT_GT(days["polar_night"].size(), 50u);
  EXPECT_GT(days["polar_day"].size(), 70u);
  for (const std::string& d : days["polar_night"]) EXPECT_FALSE(days["polar_day"].count(d)) << d;
  // The list says it in words.
  const Output text = korvel("BARROW.TD4 --events --utc --from 2027-12-21 --to 2027-12-21");
  EXPECT_NE(text.out.find("Polar night (the sun stays below the horizon)"), std::string::npos) << text.out;
}

TEST_F(EventsTest, ICalendarIsReadByAnIndependentParserAndOverlappingRangesShareTheirUids) {
  // Two overlapping ranges: 1 to 3 and 2 to 4 January.
  ASSERT_EQ(korvel("CHSHRBRC.CR4 --events --from 2027-01-01 --to 2027-01-03 --out a.ics", "KORVEL_NOW=2027-01-01T00:00:00Z").status, 0);
  ASSERT_EQ(korvel("CHSHRBRC.CR4 --events --from 2027-01-02 --to 2027-01-04 --format ics", "KORVEL_NOW=2027-01-01T00:00:00Z").status, 0);
  const Output b = korvel("CHSHRBRC.CR4 --events --from 2027-01-02 --to 2027-01-04 --format ics --out b.ics");
  ASSERT_EQ(b.status, 0) << b.err;
  const std::string script =
      "import sys, icalendar\n"
      "for name in sys.argv[1:]:\n"
      "    cal = icalendar.Calendar.from_ical(open(name, 'rb').read())\n"
      "    for e in cal.walk('VEVENT'):\n"
      "        print(name, e['UID'], e.decoded('DTSTART').strftime('%Y-%m-%dT%H:%M:%SZ'), e['SUMMARY'], sep='|')\n";
  folder.write("read.py", script);
  const int status = std::system(("cd '" + folder.path().string() + "' && /usr/bin/python3 read.py a.ics b.ics > parsed.txt 2> parsed.err").c_str());
  ASSERT_EQ(status, 0) << folder.read("parsed.err");
  std::map<std::string, std::map<std::string, std::string>> uids;  // file to UID to time
  std::map<std::string, std::string> summaries;
  for (const std::string& line : lines_of(folder.read("parsed.txt"))) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string part; std::getline(ss, part, '|');) f.push_back(part);
    ASSERT_EQ(f.size(), 4u) << line;
    EXPECT_TRUE(uids[f[0]].emplace(f[1], f[2]).second) << "a UID twice in " << f[0] << ": " << f[1];
    summaries[f[1]] = f[3];
  }
  // The counts and times are those of the CSV of the same range.
  const auto csv = csv_rows(korvel("CHSHRBRC.CR4 --events --from 2027-01-01 --to 2027-01-03 --format csv").out);
  ASSERT_EQ(uids["a.ics"].size(), csv.size() - 1);
  std::multiset<std::string> csv_times, ics_times;
  for (size_t i = 1; i < csv.size(); ++i) csv_times.insert(std::to_string(instant_of(parse_iso(csv[i][1]))));
  for (const auto& [uid, time] : uids["a.ics"])
    ics_times.insert(std::to_string(instant_of(parse_iso(time.substr(0, 19) + "+00:00"))));
  EXPECT_EQ(csv_times, ics_times);
  // Events of 2 and 3 January (the station's standard time) are in both,
  // under the same UIDs (the station, the kind, the UTC minute) at the same
  // times; the others are each in one. The two ranges may tell an event a
  // second or two apart (the engine's tables are renewed from each range's
  // start): one a minute boundary splits is the same event under the UID of
  // its minute in each.
  size_t shared = 0;
  const long long jan2 = instant_of(parse_iso("2027-01-02T00:00:00-05:00"));
  for (const auto& [uid, time] : uids["a.ics"]) {
    const long long t = instant_of(parse_iso(time.substr(0, 19) + "+00:00"));
    const std::string kind = uid.substr(0, uid.rfind('/'));
    bool overlap = false;
    for (const auto& [other_uid, other_time] : uids["b.ics"]) {
      const long long u = instant_of(parse_iso(other_time.substr(0, 19) + "+00:00"));
      if (other_uid.substr(0, other_uid.rfind('/')) != kind || std::llabs(u - t) > 2) continue;
      overlap = true;
      if (u / 60 == t / 60) {
        EXPECT_EQ(other_uid, uid) << time;
      }
    }
    if (overlap) ++shared;
    EXPECT_EQ(overlap, t >= jan2) << uid << " " << time;
  }
  EXPECT_GT(shared, 20u);
  // The summary says the event and its value in words.
  bool slack = false, flood = false;
  for (const auto& [uid, summary] : summaries) {
    slack = slack || summary == "Slack before ebb" || summary == "Slack before flood";
    flood = flood || (summary.rfind("Max flood ", 0) == 0 && summary.size() > 14 && summary.substr(summary.size() - 3) == " kn");
  }
  EXPECT_TRUE(slack && flood);
  const std::string a = folder.read("a.ics");
  EXPECT_EQ(a.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
  EXPECT_NE(a.find("DTSTAMP:20270101T000000Z\r\n"), std::string::npos);
  EXPECT_NE(a.find("LOCATION:CHARLESTON HBR (OFF FT SUMTER) CURRENT (32.7"), std::string::npos) << a.substr(0, 2000);
  for (const std::string& line : lines_of(a)) EXPECT_LE(line.size(), 75u) << line;
}

TEST_F(EventsTest, HighsAndLowsWithSlackAndCrossingsKeepTheTablesRowsAndAddTheEventsInTimeOrder) {
  const auto plain = csv_rows(korvel("CHSHRBRC.CR4 --highs-lows --from 2027-01-01 --to 2027-01-07 --format csv").out);
  const auto extra =
      csv_rows(korvel("CHSHRBRC.CR4 --highs-lows --slack --crossing 1.0 --from 2027-01-01 --to 2027-01-07 --format csv").out);
  std::vector<std::vector<std::string>> kept;
  size_t slack = 0, crossings = 0;
  for (const auto& r : extra) {
    if (r[2] == "flood" || r[2] == "ebb" || r[2] == "kind") kept.push_back(r);
    slack += r[2].rfind("slack_before_", 0) == 0;
    crossings += r[2] == "rising_through" || r[2] == "falling_through";
  }
  EXPECT_EQ(kept, plain);
  EXPECT_GT(slack, 20u);
  EXPECT_GT(crossings, 10u);
  for (size_t i = 2; i < extra.size(); ++i)
    EXPECT_LE(instant_of(parse_iso(extra[i - 1][1])), instant_of(parse_iso(extra[i][1]))) << i;
  // JSON says what was asked for; sun rows have no value.
  const nlohmann::json j = nlohmann::json::parse(
      korvel("BOSTON.TD4 --highs-lows --sun --moon --from 2027-01-01 --to 2027-01-01 --format json").out)[0];
  EXPECT_EQ(j["settings"]["sun"], true);
  bool sunrise = false;
  for (const auto& row : j["rows"])
    if (row["kind"] == "sunrise") {
      sunrise = true;
      EXPECT_TRUE(row["value"].is_null());
    }
  EXPECT_TRUE(sunrise);
}

TEST_F(EventsTest, OptionsThatDoNotGoTogetherAreUsageErrors) {
  struct Case {
    const char* args;
    const char* message;
  };
  for (const Case& c : {Case{"BOSTON.TD4 --hourly --slack", "--slack goes with --highs-lows"},
                        Case{"BOSTON.TD4 --hourly --crossing 5", "--crossing goes with --events, --highs-lows or --plot"},
                        Case{"BOSTON.TD4 --events --crossing high", "--crossing high: not a level"},
                        Case{"BOSTON.TD4 --events --crossing 5 --crossing 1e9", "--crossing 1e9: not a level"},
                        Case{"BOSTON.TD4 --highs-lows --sun", "has no room for other events"},
                        Case{"BOSTON.TD4 --events --format print", "--events has no printed form"},
                        Case{"BOSTON.TD4 --hourly --format ics", "--format ics goes with --events or --highs-lows"},
                        Case{"BOSTON.TD4 --events --sun", "--sun goes with --highs-lows"}}) {
    const Output run = korvel(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << c.args;
  }
}

TEST_F(EventsTest, NoReportReachesPastTheYear9999) {
  // A week from the last day would end in the year 10000: refused.
  const Output week = korvel("BOSTON.TD4 --events --from 9999-12-31 --format ics");
  EXPECT_EQ(week.status, 2);
  EXPECT_NE(week.err.find("after the last date a report reaches, 9999-12-31"), std::string::npos) << week.err;
  EXPECT_TRUE(week.out.empty());
  // The last day itself: its events in UTC that fall in the year 10000 (the
  // evening's, five hours west) and the closing extreme are left out of the
  // calendar, whose dates have four-digit years.
  const Output last = korvel("BOSTON.TD4 --events --from 9999-12-31 --to 9999-12-31 --format ics", "KORVEL_NOW=2027-01-01T00:00:00Z");
  ASSERT_EQ(last.status, 0) << last.err;
  size_t events = 0;
  for (const std::string& line : lines_of(last.out)) {
    if (line.rfind("DTSTART:", 0) != 0) continue;
    ++events;
    EXPECT_EQ(line.substr(8, 8), "99991231") << line;
  }
  EXPECT_GE(events, 3u);
}

TEST_F(EventsTest, TheListHasOneLineAnEventWithTheDateOnEachDaysFirst) {
  const Output text = korvel("BOSTON.TD4 --events --crossing 5 --from 2027-01-01 --to 2027-01-01");
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = lines_of(text.out);
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0], "BOSTON, BOSTON HARBOR, MASSACHUSETTS (BOSTON.TD4)");
  EXPECT_EQ(lines[1], "42.3533 N, 71.0500 W; times America/New_York; heights in ft above MLLW");
  EXPECT_EQ(lines[2].substr(0, 15), "2027-01-01 Fri ");
  EXPECT_NE(text.out.find("               05:52:02-05:00  High tide 9.72 ft\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  Rising through 5.00 ft\n"), std::string::npos);
  EXPECT_NE(text.out.find("  Sunrise\n"), std::string::npos);
  // A clock change within the range: each line carries its own offset.
  const Output march = korvel("BOSTON.TD4 --events --from 2027-03-14 --to 2027-03-14 --tz America/New_York");
  ASSERT_EQ(march.status, 0) << march.err;
  EXPECT_NE(march.out.find("-05:00  "), std::string::npos);
  EXPECT_NE(march.out.find("-04:00  "), std::string::npos);
}

}  // namespace
