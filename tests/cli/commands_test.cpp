// The report commands as a user meets them: mistakes and failures with their
// messages and statuses, the output file, a closed pipe, several stations,
// the clocks (UTC, a zone, now), the calendars and the pictures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_tests::CliTest;
using cli_tests::csv_rows;
using cli_tests::instant_of;
using cli_tests::lines_of;
using cli_tests::parse_iso;
using cli_tests::Output;

// The tests run korvel on the stations in the fixture's folder and check mostly by relation: the
// rows of one run against those of another that must describe the same days, hours or instants. In
// the CSV, row 0 is the heading, field 1 the time and field 3 the value, so loops over data start
// at 1. Times with different offsets are compared as instants through parse_iso and instant_of.
// The fixture fixes today, which sets the range of runs without dates, and the runs with --now add
// a fixed KORVEL_NOW.
TEST_F(CliTest, MistakesAreUsageErrorsWithStatusTwo) {
  struct Case {
    const char* args;
    const char* named;  // in the message
  };
  // Each case pairs its arguments with a piece the message must hold, so the user is told which
  // word was wrong. 1582-10-10 is refused because it falls among the ten days, 5 to 14 October,
  // that the calendar reform left out.
  const Case cases[] = {
      {"BOSTON.TD4 --highs-lows --bogus", "--bogus"},
      {"BOSTON.TD4 --highs-lows --from 2027-02-30", "2027-02-30"},
      {"BOSTON.TD4 --highs-lows --from 2027-13-01", "2027-13-01"},
      {"BOSTON.TD4 --highs-lows --from yesterday", "yesterday"},
      {"BOSTON.TD4 --highs-lows --from 1582-10-10", "1582-10-10"},
      {"BOSTON.TD4 --highs-lows --from 2027-01-10 --to 2027-01-01", "before"},
      {"BOSTON.TD4 --highs-lows --hourly", "one report"},
      {"BOSTON.TD4 --highs-lows --tz Mars/Olympus", "Mars/Olympus"},
      {"BOSTON.TD4 --highs-lows --dst --utc", "--utc"},
      {"BOSTON.TD4 --at 2027-01-01T25:00", "2027-01-01T25:00"},
      {"BOSTON.TD4 --at 2027-01-01T10:00 --every 30", "--count"},
      {"BOSTON.TD4 --at 2027-01-01T10:00 --every -5 --count 3", "--every"},
      {"BOSTON.TD4 --highs-lows --count 3", "--count"},
      {"BOSTON.TD4 --highs-lows --every 5", "--every"},
      {"BOSTON.TD4 --highs-lows --format svg", "--plot"},
      {"BOSTON.TD4 --highs-lows --format xml", "xml"},
      {"BOSTON.TD4 --now --format print", "--now"},
      {"BOSTON.TD4 --now --from 2027-01-01", "--now"},
      {"BOSTON.TD4 --plot --format png --size 10x10", "--size"},
      {"BOSTON.TD4 --extremes --one-per-line", "--one-per-line"},
      {"BOSTON.TD4 --hourly --each-record", "--each-record"},
      {"BOSTON.TD4 CHSHRBRC.CR4 --plot --format svg", "one station"},
      {"BOSTON.TD4 --highs-lows --find boston", "one command"},
      {"BOSTON.TD4 --dst", "need a command"},
      {"--highs-lows", "STATION"},
  };
  for (const Case& c : cases) {
    const Output run = korvel(c.args);
    EXPECT_EQ(run.status, 2) << c.args << "\n" << run.err;
    EXPECT_EQ(run.err.rfind("korvel: ", 0), 0u) << c.args << "\n" << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << c.args << "\n" << run.err;
    // Nothing may reach standard output, or a reader down a pipe would take it for a report.
    EXPECT_EQ(run.out, "") << c.args;
  }
}

TEST_F(CliTest, StationFailuresAreOneLineWithStatusOne) {
  folder.write("SHORT.TD4", "\"SHORT\"\r\n\"\"\r\n");
  // Cut to two bytes, the file ends inside its first quoted string.
  std::filesystem::resize_file(folder.path() / "SHORT.TD4", 2);
  // The heading lines are whole, but the constituent M2 has no numbers after its name.
  folder.write("BAD.TD4", "\"BAD\"\r\n\"\"\r\n\"\"\r\nENGLISH,0,0,0,5,1\r\nM2\r\n");
  folder.write("BIG.TD4", "");
  // Resizing extends the empty file to 17 * 1,048,576 = 17,825,792 bytes without the test having
  // to write them.
  std::filesystem::resize_file(folder.path() / "BIG.TD4", std::uintmax_t{17} << 20);
  struct Case {
    const char* station;
    const char* message;
  };
  // Messages are compared as prefixes. The first stops before the folder it names, which depends
  // on the installation; the others run to the line end. The quotes around NO*.TD4 keep the shell
  // from expanding it, so the program meets the pattern itself.
  const Case cases[] = {
      {"NOSUCH.TD4", "korvel: NOSUCH.TD4: no such station file here or in "},
      {"SHORT.TD4", "korvel: SHORT.TD4: ERROR # 62 AT LINE 2300 (not a station file in the program's layout)\n"},
      {"BAD.TD4", "korvel: BAD.TD4: ERROR # 5 AT LINE 2300 (not a station file in the program's layout)\n"},
      {"BIG.TD4", "korvel: BIG.TD4: ERROR # 7 AT LINE 8100 (the file cannot be read)\n"},
      {"'NO*.TD4'", "korvel: no station file matches NO*.TD4\n"},
  };
  for (const Case& c : cases) {
    const Output run = korvel(std::string(c.station) + " --highs-lows --format csv");
    EXPECT_EQ(run.status, 1) << c.station;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    // Exactly one line end: one failure, one line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "") << c.station;
  }
  // The good stations are still reported, in order.
  const Output some = korvel("BOSTON.TD4 NOSUCH.TD4 CHSHRBRC.CR4 --highs-lows --format csv");
  EXPECT_EQ(some.status, 1);
  // The failed station changes the status and nothing else: standard output is the same as if it
  // had not been named.
  EXPECT_EQ(some.out, korvel("BOSTON.TD4 CHSHRBRC.CR4 --highs-lows --format csv").out);
}

TEST_F(CliTest, OutputFileIsWrittenWholeOrNotAtAll) {
  folder.write("OLD.CSV", "old\n");
  // The first station is good, but the failure of the second must hold back the whole file, so the
  // old content stays.
  const Output failed = korvel("BOSTON.TD4 NOSUCH.TD4 --highs-lows --out OLD.CSV");
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("OLD.CSV not written"), std::string::npos) << failed.err;
  EXPECT_EQ(folder.read("OLD.CSV"), "old\n");

  const Output done = korvel("BOSTON.TD4 --highs-lows --out OLD.CSV");
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(folder.read("OLD.CSV"), korvel("BOSTON.TD4 --highs-lows --format csv").out) << "the extension chose CSV";
  // The message is compared whole, since it must give both the file and the folder that is absent.
  const Output no_folder = korvel("BOSTON.TD4 --highs-lows --out /no/such/folder/x.csv");
  EXPECT_EQ(no_folder.status, 1);
  EXPECT_EQ(no_folder.err, "korvel: /no/such/folder/x.csv: cannot be written (no folder /no/such/folder)\n");
  // The exact list also covers the failed runs: neither may leave a partial file behind.
  EXPECT_EQ(catalog_tests::files_in(folder.path()),
            (std::vector<std::string>{"BOSTON.TD4", "CHSHRBRC.CR4", "OLD.CSV"}))
      << "no temporary file left";
}

TEST_F(CliTest, ClosedPipeEndsQuietly) {
  // With SIGPIPE as it comes, and ignored (the write then fails with EPIPE).
  for (const char* trap : {"", "trap '' PIPE\n"}) {
    // A year of hourly rows, 365 * 24 = 8760, is far more than a pipe holds, so korvel is still
    // writing when head leaves after one line. PIPESTATUS[0] is korvel's own status rather than
    // head's; it exists in bash and not in plain sh, which is why the script is run with bash.
    folder.write("pipe.sh", std::string(trap) + cli_tests::kToday + " '" + KORVEL_BINARY +
                                "' BOSTON.TD4 --hourly --from 2027-01-01 --to 2027-12-31 --format csv 2>err.txt "
                                "| head -1 > out.txt\necho ${PIPESTATUS[0]} > status.txt\n");
    ASSERT_EQ(std::system(("cd '" + folder.path().string() + "' && bash pipe.sh").c_str()), 0);
    EXPECT_EQ(folder.read("out.txt"), "station,time,kind,value,units,datum\n");
    EXPECT_EQ(folder.read("err.txt"), "") << trap;
    const int status = std::stoi(folder.read("status.txt"));
    // Zero in both rounds: a program killed by SIGPIPE would show 128 + 13 = 141 here.
    EXPECT_EQ(status, 0) << trap;
  }
}

TEST_F(CliTest, SeveralStationsInTheOrderGiven) {
  const Output boston = korvel("BOSTON.TD4 --highs-lows --format csv");
  const Output charleston = korvel("CHSHRBRC.CR4 --highs-lows --format csv");
  const Output both = korvel("CHSHRBRC.CR4 BOSTON.TD4 --highs-lows --format csv");
  ASSERT_EQ(both.status, 0) << both.err;
  // The second station's rows follow without their heading: the text after its first line end is
  // what is appended.
  EXPECT_EQ(both.out, charleston.out + boston.out.substr(boston.out.find('\n') + 1));

  // Names are given without extension and partly in lower case, and SEATTLE is not in the folder
  // at all; the order of the arguments must still hold.
  const nlohmann::json j = nlohmann::json::parse(korvel("boston chshrbrc SEATTLE --highs-lows --format json").out);
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["station"]["file"], "BOSTON.TD4");
  EXPECT_EQ(j[1]["station"]["file"], "CHSHRBRC.CR4");
  EXPECT_EQ(j[2]["station"]["file"], "SEATTLE.TD4") << "found among the installed stations";
  const nlohmann::json one = nlohmann::json::parse(korvel("BOSTON.TD4 --highs-lows --format json").out);
  ASSERT_TRUE(one.is_array()) << "one station is an array of one";
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(j[0]["rows"], one[0]["rows"]);

  // The quotes hand the pattern to the program. In lower case it must still match BOSTON.TD4,
  // while CHSHRBRC.CR4 has another extension.
  const nlohmann::json pattern = nlohmann::json::parse(korvel("'*.td4' --highs-lows --format json").out);
  ASSERT_TRUE(pattern.is_array());
  ASSERT_EQ(pattern.size(), 1u) << "the current folder's station files";
  const Output text = korvel("BOSTON.TD4 CHSHRBRC.CR4 --highs-lows");
  // In text form each station keeps its own heading, with one more line end between the two
  // reports.
  EXPECT_EQ(text.out, korvel("BOSTON.TD4 --highs-lows").out + "\n" + korvel("CHSHRBRC.CR4 --highs-lows").out);
}

// The instants of CSV rows.
std::vector<long long> instants(const std::vector<std::vector<std::string>>& rows) {
  std::vector<long long> out;
  for (size_t i = 1; i < rows.size(); ++i) out.push_back(instant_of(parse_iso(rows[i][1])));
  return out;
}

TEST_F(CliTest, UtcShiftsEveryTimeByTheStationsZone) {
  const std::string hourly = "BOSTON.TD4 --hourly --from 2027-01-01 --to 2027-01-02 --format csv";
  const auto standard = csv_rows(korvel(hourly).out);
  const auto utc = csv_rows(korvel(hourly + " --utc").out);
  ASSERT_EQ(standard.size(), utc.size());
  for (size_t i = 1; i < standard.size(); ++i) {
    const auto s = parse_iso(standard[i][1]), u = parse_iso(utc[i][1]);
    EXPECT_EQ(s.offset_minutes, -300);
    EXPECT_EQ(u.offset_minutes, 0);
    EXPECT_EQ(s.hour, u.hour) << "the same civil hours";
    // The same written hour is a different moment: 00:00Z comes five hours before 00:00-05:00.
    EXPECT_EQ(instant_of(u), instant_of(s) - 5 * 3600);
    // The UTC row five places further on is the same instant: 05:00Z is 00:00-05:00. The last five
    // standard rows have no such partner in the range.
    if (i + 5 < standard.size()) {
      EXPECT_NEAR(std::stod(utc[i + 5][3]), std::stod(standard[i][3]), 0.0015);
    }
  }
  // The same highs and lows, told five hours later.
  const auto hl = csv_rows(korvel("BOSTON.TD4 --highs-lows --format csv").out);
  const auto hl_utc = csv_rows(korvel("BOSTON.TD4 --highs-lows --format csv --utc").out);
  const std::vector<long long> a = instants(hl), b = instants(hl_utc);
  size_t matched = 0;
  // The two ranges start five hours apart, so rows cannot be paired by position. Instants within
  // 30 seconds count as the same event, and its hour must then read five later, past midnight too:
  // 22 becomes 27 % 24 = 3.
  for (size_t i = 0; i < b.size(); ++i)
    for (size_t k = 0; k < a.size(); ++k)
      if (std::llabs(a[k] - b[i]) <= 30) {
        ++matched;
        EXPECT_EQ(parse_iso(hl_utc[i + 1][1]).hour, (parse_iso(hl[k + 1][1]).hour + 5) % 24);
      }
  // The size is unsigned, so a run with fewer than two events would wrap round to a huge number
  // and fail here instead of passing on no data.
  EXPECT_GE(matched, b.size() - 2) << "all but those beyond the other range";
}

TEST_F(CliTest, ZoneGivesDaylightSavingTimeByDate) {
  struct Case {
    const char* from;
    int offset_minutes;
  };
  // One date in winter, five hours behind UTC, and one in summer, four hours behind.
  for (const Case& c : {Case{"2027-01-10", -300}, Case{"2027-07-10", -240}}) {
    const std::string args = std::string("BOSTON.TD4 --highs-lows --format csv --from ") + c.from;
    const auto zoned = csv_rows(korvel(args + " --tz America/New_York").out);
    ASSERT_GT(zoned.size(), 20u);
    for (size_t i = 1; i < zoned.size(); ++i) EXPECT_EQ(parse_iso(zoned[i][1]).offset_minutes, c.offset_minutes);
    // In summer the zone's time is the station's daylight time.
    const auto same = csv_rows(korvel(args + (c.offset_minutes == -240 ? " --dst" : "")).out);
    ASSERT_EQ(same.size(), zoned.size());
    for (size_t i = 1; i < zoned.size(); ++i) {
      EXPECT_EQ(zoned[i][1], same[i][1]);
      EXPECT_EQ(zoned[i][3], same[i][3]);
    }
  }
  // Across the change the rows change their offset with the zone.
  const auto march = csv_rows(korvel("BOSTON.TD4 --hourly --from 2027-03-13 --to 2027-03-15 --format csv --tz America/New_York").out);
  // The clocks go forward on 14 March 2027, the middle day, so the rows are 24 + 23 + 24 = 71, and
  // one for the heading.
  ASSERT_EQ(march.size(), 1u + 71u) << "a day of 23 hours";
  EXPECT_EQ(march[1][1], "2027-03-13T00:00:00-05:00");
  EXPECT_EQ(march.back()[1], "2027-03-15T23:00:00-04:00");
}

TEST_F(CliTest, NowAgreesWithAtAtTheSameInstant) {
  for (const char* station : {"BOSTON.TD4", "CHSHRBRC.CR4"}) {
    for (const char* clock : {"", " --tz America/New_York", " --utc"}) {
      const std::string now_env = "KORVEL_NOW=2027-01-01T12:00:00Z";
      auto now = csv_rows(korvel(std::string(station) + " --now --format csv" + clock, now_env).out);
      // The argument of --at is read in the clock of the run: noon UTC is 07:00 both in the
      // station's standard time and in New York in January.
      const std::string at = std::string(clock) == " --utc" ? "2027-01-01T12:00" : "2027-01-01T07:00";
      const auto given = csv_rows(korvel(std::string(station) + " --at " + at + " --format csv" + clock).out);
      const bool tide = std::string(station) == "BOSTON.TD4";
      // A current station adds its next slack water among the extremes: the
      // current turns toward flood when it ebbs now, toward ebb when it
      // floods, and the slack comes after now.
      const auto slack = std::find_if(now.begin() + 1, now.end(), [](const auto& r) { return r[2].rfind("slack", 0) == 0; });
      ASSERT_EQ(slack == now.end(), tide) << station << clock;
      if (!tide) {
        EXPECT_EQ((*slack)[2], std::stod(now[1][3]) < 0 ? "slack_before_flood" : "slack_before_ebb");
        EXPECT_EQ((*slack)[3], "0.000");
        EXPECT_GT(instant_of(parse_iso((*slack)[1])), instant_of(parse_iso(now[1][1])));
        // The slack must also stand in its place by time: before the row that follows, if there is
        // one, and after the row ahead of it.
        if (slack + 1 != now.end()) {
          EXPECT_LT(instant_of(parse_iso((*slack)[1])), instant_of(parse_iso((*(slack + 1))[1])));
        }
        EXPECT_GT(instant_of(parse_iso((*slack)[1])), instant_of(parse_iso((*(slack - 1))[1])));
        // Taken out once checked, so both kinds of station leave the same four rows: the heading,
        // now and two extremes. The iterator must not be used after this.
        now.erase(slack);
      }
      ASSERT_EQ(now.size(), 4u) << station << clock;
      ASSERT_EQ(given.size(), 2u);
      EXPECT_EQ(now[0][7], "state");
      EXPECT_EQ(now[0].back(), "datum");
      // The first seven fields are common to both commands; the eighth, the state, is compared
      // separately because only --now is checked for it.
      for (int k = 0; k < 7; ++k) EXPECT_EQ(now[1][k], given[1][k]) << station << clock << " field " << k;
      // The state follows the rate (tide) or the direction (current).
      const double key = std::stod(tide ? now[1][5] : now[1][3]);
      EXPECT_EQ(now[1][7], tide ? (key > 0 ? "rising" : "falling") : (key > 0 ? "flooding" : "ebbing"));
      // The next two extremes are those of the table after now.
      const auto table = csv_rows(korvel(std::string(station) + " --highs-lows --format csv --from 2027-01-01" + clock).out);
      const long long t_now = instant_of(parse_iso(now[1][1]));
      // Ends at the first row of the table later than now, or at its end, which the assertion
      // below then reports.
      size_t next = 1;
      while (next < table.size() && instant_of(parse_iso(table[next][1])) <= t_now) ++next;
      for (int k = 0; k < 2; ++k) {
        ASSERT_LT(next + k, table.size());
        EXPECT_EQ(now[2 + k][2], table[next + k][2]);
        // The two commands may differ by up to half a minute in time and 0.002 in value, so
        // equality is not asked for.
        EXPECT_LE(std::llabs(instant_of(parse_iso(now[2 + k][1])) - instant_of(parse_iso(table[next + k][1]))), 30);
        EXPECT_NEAR(std::stod(now[2 + k][3]), std::stod(table[next + k][3]), 0.002);
      }
      EXPECT_NE(now[2][2], now[3][2]) << "one of each";
    }
  }
  const Output text = korvel("BOSTON.TD4 --now", "KORVEL_NOW=2027-01-01T12:00:00Z");
  EXPECT_EQ(lines_of(text.out).size(), 4u) << text.out;
  EXPECT_NE(text.out.find("now         2027-01-01T07:00:00-05:00"), std::string::npos) << text.out;
}

TEST_F(CliTest, JulianDatesBeforeTheReform) {
  // Julian 1500-03-01 is Gregorian 1500-03-11: the same days, asked in each
  // calendar; ISO 8601 times are proleptic Gregorian in both.
  const auto julian = csv_rows(korvel("BOSTON.TD4 --highs-lows --from 1500-03-01 --to 1500-03-02 --format csv").out);
  const auto gregorian =
      csv_rows(korvel("BOSTON.TD4 --highs-lows --from 1500-03-11 --to 1500-03-12 --calendar gregorian --format csv").out);
  ASSERT_EQ(julian.size(), gregorian.size());
  ASSERT_GT(julian.size(), 4u);
  EXPECT_EQ(julian[1][1].substr(0, 10), "1500-03-11");
  EXPECT_EQ(gregorian[1][1].substr(0, 10), "1500-03-11");
  for (size_t i = 1; i < julian.size(); ++i) {
    EXPECT_EQ(julian[i][1], gregorian[i][1]);
    EXPECT_EQ(julian[i][3], gregorian[i][3]);
  }
  const nlohmann::json j = nlohmann::json::parse(korvel("BOSTON.TD4 --highs-lows --from 1500-03-01 --format json").out)[0];
  EXPECT_EQ(j["range"]["calendar"], "julian");
  // Without --to the range is seven days, the first included. Unlike the times of the rows, the
  // range is given in the calendar of the request.
  EXPECT_EQ(j["range"]["to"], "1500-03-07");
}

// The width and height of a PNG from its header.
std::pair<int, int> png_size(const std::string& bytes) {
  // Big-endian: 900 is stored as 00 00 03 84, and 3 * 256 + 132 = 900. The casts matter, as 84 hex
  // would be negative in a signed char and spoil the bits above it.
  const auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  return {be32(16), be32(20)};
}

TEST_F(CliTest, PicturesAreValidFilesOfTheSizeAsked) {
  for (const char* station : {"BOSTON.TD4", "CHSHRBRC.CR4"}) {
    const Output png = korvel(std::string(station) + " --plot --format png --size 900x360");
    ASSERT_EQ(png.status, 0) << png.err;
    ASSERT_GT(png.out.size(), 24u);
    EXPECT_EQ(png.out.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png.out.substr(12, 4), "IHDR");
    EXPECT_EQ(png_size(png.out), std::make_pair(900, 360));

    // No format and no size are given: the extension selects SVG, and the size checked below is
    // the default. The second station's picture replaces the first one's file.
    const Output svg = korvel(std::string(station) + " --plot --from 2027-01-01 --to 2027-01-31 --out week.svg");
    ASSERT_EQ(svg.status, 0) << svg.err;
    const std::string text = folder.read("week.svg");
    EXPECT_NE(text.find("width=\"1200px\" height=\"500px\""), std::string::npos);
    // xmllint prints no document with --noout and returns zero only for well-formed XML; the test
    // needs it on the path, as a command that is not found fails as well.
    EXPECT_EQ(std::system(("xmllint --noout '" + (folder.path() / "week.svg").string() + "'").c_str()), 0);
  }
}

TEST_F(CliTest, VersionAndHelp) {
  const Output version = korvel("--version");
  EXPECT_EQ(version.status, 0);
  // Only the beginning is compared, so a new version number does not break the test.
  EXPECT_EQ(version.out.rfind("korvel ", 0), 0u) << version.out;
  const Output help = korvel("--help");
  for (const char* option : {"--highs-lows", "--hourly", "--at", "--every", "--extremes", "--factors", "--plot",
                             "--now", "--from", "--to", "--dst", "--metric", "--one-per-line", "--utc", "--tz",
                             "--calendar", "--out", "--size", "--version", "svg"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
