// korvel --analyse: the bad records refused, the station file of a fit
// predicting the fit's tide, and the record's forms (NOAA's CSV, columns,
// speed and direction).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/analysis_command.h"
#include "engine/analysis/harmonic_analysis.h"
#include "engine/analysis/record_reader.h"
#include "engine/evaluation.h"
#include "stationfile/stationfile.h"
#include "tests/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;
using cli_tests::CliTest;

// Both tests that fit a real record share this path. It goes between single quotes in each command
// because korvel() takes the whole command line as one string; the tests also open the file
// directly to repeat or alter its contents.
const std::string kHonolulu = std::string(KORVEL_TEST_DATA) + "/analysis/honolulu-2010/observations.csv";

// Hourly lines "time,value" of a tide-like record from hour first, n of them.
std::string hourly(int n, int first = 0) {
  // Hours count from 2027-01-01T00:00Z, so blocks with consecutive ranges join into one even
  // record, and overlapping ranges give the repeated or backward times some cases need. Hour 39
  // becomes 2027-01-02T15:00:00Z. The month is fixed, so hours must stay below 744, the end of
  // January.
  std::string out;
  for (int h = first; h < first + n; ++h) {
    char line[80];
    // The level is a mean of 1 plus two cosines at the speeds of M2 and K1 in cycles per hour. It
    // depends on h alone, so an hour has the same value whichever block it is written in.
    std::snprintf(line, sizeof line, "2027-01-%02dT%02d:00:00Z,%.4f\n", 1 + h / 24, h % 24,
                  1 + 0.8 * std::cos(2 * M_PI * 0.0805114 * h) + 0.3 * std::cos(2 * M_PI * 0.0417807 * h));
    out += line;
  }
  return out;
}

TEST_F(CliTest, BadRecordsAreRefusedNamingTheLineOrTheLimitAndNothingIsWritten) {
  const struct {
    const char* name;
    std::string text;
    std::string options;
    int status;
    std::string message;
  } cases[] = {
      {"empty", "", "", 1, "the record has no values"},
      {"one value", "time,level\n2027-01-01T00:00Z,1.0\n", "", 1, "the record has one value"},
      {"too short", "time,level\n" + hourly(6), "", 1, "spans 5.00 hours, shorter than the 12.42 hours"},
      {"fewer than unknowns", "time,level\n" + hourly(30), "--constituents M2,S2,N2,K2,K1,O1,P1,Q1,M4,MS4,MN4,M6,2N2,NU2,L2",
       1, "the record has 30 values, fewer than the fit's 32 unknowns"},
      {"out of order", "time,level\n" + hourly(2) + hourly(1) + hourly(40, 2), "", 1,
       "line 4: its time is before the time of line 3"},
      {"repeated", "time,level\n" + hourly(2) + hourly(40, 1), "", 1, "line 4: its time repeats the time of line 3"},
      {"not a number", "time,level\n" + hourly(3) + "2027-01-01T03:00Z,high\n", "", 1,
       "line 5: the value \"high\" is not a number"},
      {"not a time", "time,level\n" + hourly(3) + "yesterday,1.0\n", "", 1, "line 5: \"yesterday\" is not an ISO 8601 time"},
      {"beyond any tide", "time,level\n" + hourly(3) + "2027-01-01T03:00Z,5000\n", "", 1,
       "line 5: the value 5000 is beyond any tide"},
      {"beyond any tide in mm", "time,level\n2027-01-01T03:00Z,150000\n", "--units mm", 1, "line 2: the value 150000 is beyond any tide"},
      {"line too long", "time,level\n" + std::string(5000, '1') + "\n", "", 1, "line 2: longer than 4096 characters"},
      {"no offset", "time,level\n2027-01-01T00:00,1.0\n2027-01-01T01:00,1.1\n", "", 2,
       "line 2: its time has no offset: say what clock the record's times are, --utc or --tz ZONE"},
      {"speed without convention", "time,speed,direction\n2027-01-01T00:00Z,1.0,90\n", "", 1,
       "--direction-to"},
      {"level units for a current", "time,u,v\n2027-01-01T00:00Z,1.0,0.5\n", "--units mm", 2,
       "--units mm is for a water level, the record is a current"},
      {"unknown constituent", "time,level\n" + hourly(40), "--constituents M2,XX9", 2, "\"XX9\" is not in the constituent table"},
      {"inferred from nothing fitted", "time,level\n" + hourly(40), "--constituents M2 --infer K2:S2:0.27:0", 1,
       "--infer K2: its reference S2 is not among the fitted constituents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder and each overwrites record.csv. An output file left by one case
    // would also fail the cases after it, so the first trace that reports a file is the one to
    // look at.
    folder.write("record.csv", c.text);
    const cli_tests::Output run = korvel("--analyse record.csv --as FIT --residuals res.csv " + c.options);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    // Both station file extensions are checked because the cases include water levels and
    // currents, and the residuals because the command asks for them each time.
    for (const char* file : {"FIT.TD4", "FIT.CR4", "STALIST.T&C", "res.csv"}) EXPECT_FALSE(fs::exists(folder.path() / file)) << file;
  }
}

TEST(AnalysisRecord, TheReaderBoundsItsLinesAndKnowsTheRecordsForms) {
  analysis::ReadOptions small;
  // The header counts as a line too: the text has six lines against a limit of 3. Reaching
  // ADD_FAILURE means that no exception was thrown.
  small.most_lines = 3;
  try {
    analysis::read_record("time,level\n" + hourly(5), small);
    ADD_FAILURE() << "five lines read with a limit of 3";
  } catch (const analysis::RecordError& e) {
    EXPECT_STREQ(e.what(), "the record has more than 3 lines");
  }
  // NOAA's CSV: naive times, the water level its second column.
  const analysis::ObservedRecord noaa = analysis::read_record(
      "Date Time, Water Level, Sigma, O or I (for verified), F, R, L, Quality \n"
      "2027-01-01 00:00,1.234,0.003,0,0,0,0,v\n2027-01-01 00:06,,0.003,0,0,0,0,v\n2027-01-01 00:12,1.301,0.002,0,0,0,0,v\n",
      {});
  EXPECT_EQ(noaa.form, "noaa");
  EXPECT_EQ(noaa.u, (std::vector<double>{1.234, 1.301}));
  // The row at 00:06 has an empty value, so it counts as a gap and adds no sample. The vectors
  // stay parallel: the second sample is 1.301 and keeps its own line number, 4, so a later message
  // can still point at the right place in the file.
  EXPECT_EQ(noaa.gaps, 1);
  EXPECT_EQ(noaa.naive, (std::vector<char>{1, 1}));
  EXPECT_EQ(noaa.line, (std::vector<int>{2, 4}));
  // Whitespace columns, a date and a time in two, a missing-value marker,
  // a comment, offsets.
  analysis::ReadOptions marked;
  // The marker is compared with the value column; here it makes the -999 row a gap, as nan does
  // without a marker. The first row, 05:30 at +05:30, is midnight UTC, and the last is 7200
  // seconds later. The nan row stands at 02:00:00.5Z, half a second after the row that follows it,
  // yet both values around the gaps are kept.
  marked.missing = -999;
  const analysis::ObservedRecord columns = analysis::read_record(
      "# gauge 7\n2027-01-01 05:30:00+05:30 1.5\n2027-01-01 00:30Z -999\n2027-01-01T01:00:00.5-01:00 nan\n"
      "2027-01-01T02:00Z 2.5\n",
      marked);
  EXPECT_EQ(columns.form, "columns");
  EXPECT_EQ(columns.u, (std::vector<double>{1.5, 2.5}));
  EXPECT_EQ(columns.gaps, 2);
  EXPECT_DOUBLE_EQ(columns.seconds[0], 1798761600.0);  // 2027-01-01T00:00Z
  EXPECT_DOUBLE_EQ(columns.seconds[1], 1798761600.0 + 7200);
  // Speed and direction: where the current goes, or comes from.
  for (auto convention : {analysis::DirectionConvention::To, analysis::DirectionConvention::From}) {
    analysis::ReadOptions o;
    o.direction = convention;
    const analysis::ObservedRecord r = analysis::read_record("time,speed,direction\n2027-01-01T00:00Z,2,90\n", o);
    ASSERT_TRUE(r.current);
    // A speed of 2 at 90 degrees gives u = 2 when the direction is where the water goes and u = -2
    // when it is where it comes from. The tolerance is needed because the cosine of 90 degrees is
    // not exactly zero in floating point.
    const double sign = convention == analysis::DirectionConvention::To ? 1 : -1;
    EXPECT_NEAR(r.u[0], 2 * sign, 1e-12);  // east
    EXPECT_NEAR(r.v[0], 0, 1e-12);
  }
  bool naive = false;
  // In turn: a day the month lacks, hour 24, an offset beyond a day, a date without a time, and
  // letters left over after the Z.
  for (const char* bad : {"2027-02-30T00:00Z", "2027-01-01T24:00Z", "2027-01-01T00:00+25:00", "2027-01-01", "2027-01-01T00:00Zulu"})
    EXPECT_FALSE(analysis::parse_iso_time(bad, naive)) << bad;
}

// A fit without a trend as a station file: its prediction (the station
// file's rounding, node factors renewed every 30 days) against the fit's own
// reconstruction with f and u at each sample.
TEST_F(CliTest, TheStationFileOfAFitPredictsTheFitsTide) {
  const cli_tests::Output run = korvel("--analyse '" + kHonolulu + "' --units mm --no-trend --as HNLFIT --name 'Honolulu fit' "
                                       "--position 21.3067,-157.867 --zone Pacific/Honolulu --format json");
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json j = nlohmann::json::parse(run.out);
  // One value an hour for the 365 days of 2010.
  EXPECT_EQ(j["record"]["samples"], 8760);
  std::ifstream in(folder.path() / "HNLFIT.TD4");
  const Station st = sf::read_station(in);
  EXPECT_EQ(st.UNITS, "METRIC");
  // TZONE counts hours west of Greenwich as positive, so UTC-10 is 10 and local time is UTC minus
  // TZONE, as the prediction below relies on.
  EXPECT_EQ(st.TZONE, 10);
  EXPECT_NE(st.STANAME.find("HONOLULU FIT"), std::string::npos) << st.STANAME;
  EXPECT_NE(st.STANAME.find("21"), std::string::npos);
  EXPECT_NE(st.STACMNT.find("TZ=PACIFIC/HONOLULU; HARMONIC ANALYSIS OF OBSERVATIONS.CSV 2010-01-01 TO 2010-12-31"),
            std::string::npos)
      << st.STACMNT;
  EXPECT_NE(st.STANOTES.find("FITTED TO 8760 VALUES"), std::string::npos) << st.STANOTES;
  EXPECT_NE(folder.read("STALIST.T&C").find("HONOLULU FIT"), std::string::npos);

  // The same fit in this process, and the station file's prediction at each
  // sample, in the station's standard time.
  std::ifstream record(kHonolulu);
  std::stringstream text;
  text << record.rdbuf();
  const analysis::ObservedRecord r = analysis::read_record(text.str(), {});
  analysis::Series s;
  for (std::size_t i = 0; i < r.seconds.size(); ++i) {
    // 2440587.5 is the Julian date of 1970-01-01T00:00Z.
    s.jd.push_back(2440587.5 + r.seconds[i] / 86400);
    s.u.push_back(r.u[i]);
  }
  analysis::Settings settings;
  // This must match --no-trend in the command above; otherwise the two fits would differ by a
  // slope that the station file does not carry.
  settings.trend = false;
  const analysis::Result fit = analysis::analyse(s, settings);
  const std::vector<double> own = analysis::fitted_values(fit, s.jd);
  Engine e;
  LOADTBL(e);
  DATEREC d{};
  d.CAL = "GRG";
  // Julian days begin at noon, so the halves move the floor to local midnight. The first sample,
  // 2010-01-01T00:00Z, is 14:00 on 2009-12-31 in Honolulu: d.JD becomes 2455196.5 and its THRS is
  // 14.
  d.JD = std::floor(s.jd.front() - st.TZONE / 24 - 0.5) + 0.5;
  JDTODATE(d);
  ASTROEL(e, d.JD);
  // The tables, the date and the station are prepared once, before the loop. After that only THRS
  // changes, running on through the year from the same starting day.
  CONPREP(e, st);
  double largest = 0;
  for (std::size_t i = 0; i < s.jd.size(); ++i) {
    e.THRS = (s.jd[i] - st.TZONE / 24 - d.JD) * 24;
    HGHTCALC(e, d, 0, st);
    // The station file is in metres and the fit in millimetres, hence the factor 1000.
    largest = std::max(largest, std::fabs(e.HRES[1] * 1000 - own[i]));
  }
  std::printf("largest difference of the station file's prediction from the fit: %.3f mm\n", largest);
  EXPECT_LT(largest, 1.0);

  // Written again only with --replace.
  const cli_tests::Output again = korvel("--analyse '" + kHonolulu + "' --units mm --as HNLFIT");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already exists (--replace replaces it)"), std::string::npos) << again.err;
  // This run omits --no-trend, so the fit has a trend, and the output must say that it was left
  // out of the file.
  const cli_tests::Output replaced = korvel("--analyse '" + kHonolulu + "' --units mm --as HNLFIT --replace");
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(replaced.out.find("the trend (0.2229 m a year) is left out"), std::string::npos) << replaced.out;
  // And a report of it runs.
  const cli_tests::Output report = korvel("HNLFIT --highs-lows --from 2010-07-01 --to 2010-07-01");
  EXPECT_EQ(report.status, 0) << report.err;
}

TEST_F(CliTest, TheResidualsAndTheFormsOfTheResults) {
  const cli_tests::Output csv = korvel("--analyse '" + kHonolulu + "' --units mm --format csv --residuals res.csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  const auto rows = cli_tests::csv_rows(csv.out);
  EXPECT_EQ(rows.front(), (std::vector<std::string>{"name", "frequency_cph", "amplitude", "amplitude_ci95", "phase_deg",
                                                    "phase_ci95_deg", "snr", "inferred"}));
  // The header and 58 rows.
  EXPECT_EQ(rows.size(), 59u);
  const auto residuals = cli_tests::csv_rows(folder.read("res.csv"));
  // The header and one row for each of the 8760 samples.
  EXPECT_EQ(residuals.size(), 8761u);
  EXPECT_EQ(residuals[1][0], "2010-01-01T00:00:00+00:00");
  // P1 is not in the fitted list, so its row can come only from the inference through K1, which is
  // fitted.
  const cli_tests::Output text = korvel("--analyse '" + kHonolulu + "' --units mm --constituents M2,S2,K1,O1 --infer P1:K1:0.331:0.3");
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("P1      ~"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("~ inferred"), std::string::npos);
  // Spikes move the ordinary fit's M2; the robust fit's hardly.
  std::ifstream in(kHonolulu);
  std::stringstream t;
  t << in.rdbuf();
  std::string spiked = t.str();
  for (const char* hour : {"2010-03-01T05:00:00Z,", "2010-03-01T06:00:00Z,", "2010-03-01T07:00:00Z,",
                           "2010-08-11T16:00:00Z,", "2010-08-11T17:00:00Z,"}) {
    // The search string includes the comma, so this is where the value starts, and the replacement
    // runs to the end of the line. Each stamp must occur in the record in exactly this form.
    const std::size_t at = spiked.find(hour) + std::strlen(hour);
    // In millimetres this is 9 m: far from the tide, but still accepted by the reader, which
    // refuses 150000 mm as beyond any tide.
    spiked.replace(at, spiked.find('\n', at) - at, "9000");
  }
  folder.write("spiked.csv", spiked);
  // The checks inside are EXPECT because an ASSERT needs a function returning void; a missing M2
  // is recorded as a failure and gives 0.
  const auto m2_of = [&](const std::string& options) {
    const cli_tests::Output r = korvel("--analyse " + options + " --units mm --format json");
    EXPECT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    for (const auto& c : j["constituents"])
      if (c["name"] == "M2") return c["amplitude"].get<double>();
    ADD_FAILURE() << "no M2 in " << r.out;
    return 0.0;
  };
  // Each spiked fit is compared with the same kind of fit on the unaltered record, so a difference
  // between the two methods themselves does not count as an effect of the spikes.
  const double ordinary = m2_of("spiked.csv") - m2_of("'" + kHonolulu + "'");
  const double robust = m2_of("spiked.csv --robust") - m2_of("'" + kHonolulu + "' --robust");
  EXPECT_GT(std::fabs(ordinary), 0.5);
  EXPECT_LT(std::fabs(robust), 0.1);
}

}  // namespace
