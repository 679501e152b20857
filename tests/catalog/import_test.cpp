// Importing real records of Debian's harmonics file: the files match the
// bundled station files made from the same records, the time zone has the
// right sign, and the predictions match the independent reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "base/constituent_names.h"
#include "catalog/search.h"
#include "catalog/station_import.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/file_size_limit.h"
#include "tests/reference_predictions.h"

namespace {

namespace fs = std::filesystem;
using catalog_tests::debian_catalog;
using catalog_tests::lines_of;
using catalog_tests::read_text;
using catalog_tests::record_named;

struct BundledCase {
  const char* record;
  const char* bundled;  // file in stations/
  bool metric;
  // A constituent the import has and the bundled file lacks, with its
  // amplitude columns as written ("" for none).
  const char* extra;
  const char* extra_amplitude;
  // The bundled file's lines of the 64 that the import now writes under the
  // names of their own waves beyond the 64, and how many lines beyond the
  // 64 the import writes after those of the 64.
  std::vector<std::string> now_beyond = {};
  size_t beyond = 0;
};

void PrintTo(const BundledCase& c, std::ostream* os) { *os << c.bundled; }

class ImportMatchesBundledStation : public catalog_tests::DebianCatalogTest,
                                    public testing::WithParamInterface<BundledCase> {};

// Epochs as written may differ in the last digit; 0 and 360 are the same.
double angle_difference(double a, double b) {
  const double d = std::fabs(std::fmod(a - b, 360.0));
  return std::min(d, 360 - d);
}

TEST_P(ImportMatchesBundledStation, HeaderAmplitudesAndZ0AsWrittenEpochsWithinAHundredth) {
  const BundledCase& c = GetParam();
  testing_support::TempFolder folder("korvel-import");
  catalog::ImportOptions options;
  options.base = std::string(c.bundled).substr(0, std::string(c.bundled).find('.'));
  options.metric = c.metric;
  const catalog::ImportResult result =
      catalog::import_station(debian_catalog(), record_named(c.record), options, folder.path());

  const std::vector<std::string> mine = lines_of(read_text(result.station_file));
  const std::vector<std::string> bundled = lines_of(read_text(fs::path(KORVEL_STATIONS) / c.bundled));
  ASSERT_GE(mine.size(), 6u);
  ASSERT_GE(bundled.size(), 6u);
  EXPECT_EQ(mine[3], bundled[3]) << "header line";
  EXPECT_EQ(mine[4], bundled[4]) << "Z0 line";

  size_t b = 5;
  int extras = 0;
  size_t beyond = 0;
  for (size_t m = 5; m < mine.size(); ++m) {
    std::string name = mine[m].substr(0, 8);
    const std::string trimmed = name.substr(0, name.find(' '));
    if (sf::any_constituent_number(trimmed) > sf::kConstituents) {
      ++beyond;
      continue;
    }
    EXPECT_EQ(beyond, 0u) << name << ": the 64 come first";
    while (b < bundled.size() && bundled[b].substr(0, 8) != name &&
           std::count(c.now_beyond.begin(), c.now_beyond.end(), bundled[b].substr(0, bundled[b].find(' '))) > 0)
      ++b;
    if (b < bundled.size() && bundled[b].substr(0, 8) == name) {
      EXPECT_EQ(mine[m].substr(0, 16), bundled[b].substr(0, 16)) << "amplitude of " << name;
      EXPECT_EQ(mine[m].size(), bundled[b].size()) << name << ": the line ends at the epoch";
      EXPECT_LE(angle_difference(std::stod(mine[m].substr(17)), std::stod(bundled[b].substr(17))), 0.01 + 1e-9)
          << "epoch of " << name;
      ++b;
    } else {
      ++extras;
      EXPECT_EQ(name, std::string(c.extra) + std::string(8 - std::string(c.extra).size(), ' '))
          << "a constituent the bundled file lacks";
      EXPECT_EQ(mine[m].substr(10, 6), c.extra_amplitude);
    }
  }
  EXPECT_EQ(b, bundled.size()) << "every constituent of the bundled file is written";
  EXPECT_EQ(extras, std::string(c.extra).empty() ? 0 : 1);
  EXPECT_EQ(beyond, c.beyond);
}

INSTANTIATE_TEST_SUITE_P(
    Stations, ImportMatchesBundledStation,
    testing::Values(BundledCase{"Boston, Boston Harbor, Massachusetts", "BOSTON.TD4", false, "", ""},
                    // Made before the table's OQ2 became O1 + Q1: lacks the
                    // OQ2 that the import takes from OQ2-HORN. Made with the
                    // 64 alone: its PI1, PHI1 and KJ2 are the file's TK1, KP1
                    // and KJ2-IHO.
                    BundledCase{"Anchorage, Knik Arm, Cook Inlet, Alaska", "ANCHORAG.TD4", false, "OQ2", "0.0800",
                                {"PI1", "PHI1", "KJ2"}, 61},
                    BundledCase{"Kwajalein, Marshall Islands", "KWAJALEN.TD4", true, "", ""},
                    BundledCase{"Charleston Harbor (off Fort Sumter), South Carolina Current", "CHSHRBRC.CR4", false,
                                "", ""},
                    BundledCase{"Hell Gate (off Mill Rock), New York Current", "HELLGATE.CR4", false, "", ""}),
    [](const testing::TestParamInfo<BundledCase>& p) {
      const std::string f = p.param.bundled;
      return f.substr(0, f.find('.'));
    });

// 1 January 2027: the time zones of that year.
const std::chrono::sys_seconds kJanuary2027{std::chrono::seconds(1798761600)};

catalog::ImportOptions options_of(bool metric = false, const std::string& base = "") {
  catalog::ImportOptions o;
  o.metric = metric;
  o.base = base;
  o.when = kJanuary2027;
  return o;
}

class ImportTest : public catalog_tests::DebianCatalogTest {
 protected:
  testing_support::TempFolder folder{"korvel-import"};
};

TEST_F(ImportTest, TimeZoneIsTheZonesStandardOffsetInHoursWest) {
  struct Case {
    const char* record;
    double tzone;
  };
  const Case cases[] = {{"Boston, Boston Harbor, Massachusetts", 5},
                        {"Apra Harbor, Guam", -10},
                        {"Kwajalein, Marshall Islands", -12},
                        {"Pago Pago, American Samoa", 11},
                        {"Anchorage, Knik Arm, Cook Inlet, Alaska", 9},
                        {"Hell Gate (off Mill Rock), New York Current", 5}};
  for (const Case& c : cases) {
    const catalog::Conversion conv = catalog::convert(debian_catalog(), record_named(c.record), options_of());
    EXPECT_EQ(conv.station.TZONE, c.tzone) << c.record;
    EXPECT_TRUE(conv.remarks.empty()) << c.record;
  }
}

TEST_F(ImportTest, KwajaleinEastOfTheDateLineMatchesTheReferenceHourByHour) {
  const catalog::ImportResult result = catalog::import_station(
      debian_catalog(), record_named("Kwajalein, Marshall Islands"), options_of(true), folder.path());
  std::ifstream in(result.station_file, std::ios::binary);
  const Station station = sf::read_station(in);
  ASSERT_EQ(station.TZONE, -12);
  for (const char* month : {"01", "07"}) {
    testing_support::HourlyOutcome outcome;
    testing_support::check_hourly_month(station, "KWAJALEN", month, 0.01, &outcome);
    if (HasFatalFailure()) return;
    EXPECT_EQ(outcome.hours, 31u * 24) << month;
  }
}

TEST_F(ImportTest, NameLineHoldsNamePositionAndFileNameInTheirColumns) {
  struct Case {
    const char* record;
    const char* base;
    const char* expected;  // the line, degree signs as '*'
  };
  const Case cases[] = {
      {"Boston, Boston Harbor, Massachusetts", "BOSTON",
       "BOSTON, BOSTON HARBOR, MASSACHUSETTS---- 42*21.2'N 071*03.0'W--(BOSTON.TD4  )"},
      {"Kwajalein, Marshall Islands", "KWAJALEN",
       "KWAJALEIN, MARSHALL ISLANDS------------- 08*43.9'N 167*44.2'E--(KWAJALEN.TD4)"},
      {"Pago Pago, American Samoa", "",
       "PAGO PAGO, AMERICAN SAMOA--------------- 14*16.6'S 170*41.4'W--(PAGOPAGO.TD4)"},
      // Cut at 40 characters.
      {"Amelia Earhart Dam, Mystic River, Boston Harbor, Massachusetts", "",
       "AMELIA EARHART DAM, MYSTIC RIVER, BOSTON 42*23.7'N 071*04.6'W--(AMELIAEA.TD4)"},
  };
  for (const Case& c : cases) {
    const catalog::Record* record = nullptr;
    for (const catalog::Record& r : debian_catalog().records())
      if (r.name == c.record && !r.subordinate) record = &r;
    ASSERT_NE(record, nullptr) << c.record;
    std::string line = catalog::convert(debian_catalog(), *record, options_of(false, c.base)).station.STANAME;
    EXPECT_EQ(line.size(), 77u);
    std::replace(line.begin(), line.end(), '\xF8', '*');
    EXPECT_EQ(line, c.expected);
  }
  // The bundled Boston file has the same line.
  const std::string bundled = lines_of(read_text(fs::path(KORVEL_STATIONS) / "BOSTON.TD4"))[0];
  EXPECT_EQ(bundled, "\"" +
                         catalog::convert(debian_catalog(), record_named("Boston, Boston Harbor, Massachusetts"),
                                          options_of(false, "BOSTON"))
                             .station.STANAME +
                         "\"");
}

TEST_F(ImportTest, EveryConstituentOfTheFileIsKeptAndCountedInTheComments) {
  // Anchorage uses 119 of the file's constituents: 58 of the 64 and 61
  // beyond them.
  const catalog::Conversion anchorage =
      catalog::convert(debian_catalog(), record_named("Anchorage, Knik Arm, Cook Inlet, Alaska"), options_of());
  EXPECT_EQ(anchorage.kept, 119);
  EXPECT_EQ(anchorage.total, 119);
  EXPECT_TRUE(anchorage.dropped.empty());
  EXPECT_NE(anchorage.station.STACMNT.find("119 OF 119 CONSTITUENTS KEPT; 0 DROPPED"), std::string::npos)
      << anchorage.station.STACMNT;
  EXPECT_EQ(anchorage.station.CLIST.size(), 58u);
  EXPECT_EQ(anchorage.station.EXTRA.size(), 61u);
  EXPECT_EQ(anchorage.station.AMP[static_cast<size_t>(sf::any_constituent_number("3MS8"))], 0.20999999344348907)
      << "the file's amplitude, a single-precision number";

  const catalog::Conversion boston =
      catalog::convert(debian_catalog(), record_named("Boston, Boston Harbor, Massachusetts"), options_of());
  EXPECT_TRUE(boston.dropped.empty());
  EXPECT_EQ(boston.station.STACMNT,
            "TZ=AMERICA/NEW_YORK; BOSTON, BOSTON HARBOR, MASSACHUSETTS; HARMONICS-DWF-20191229-FREE.TCD REC 74; "
            "30 OF 30 CONSTITUENTS KEPT; 0 DROPPED");
  EXPECT_EQ(boston.station.STANOTES, "NOS 8443970; Z0 = MSL ABOVE MLLW; CO-OPS METADATA API; PUBLIC DOMAIN");
}

TEST_F(ImportTest, SubordinateRecordIsMadeHarmonicByItsOffsetsAndSaysHowFarFromTheMethod) {
  const std::vector<int> found = catalog::find_by_name(debian_catalog(), "Boston Light (sub)");
  ASSERT_EQ(found.size(), 1u);
  const catalog::Record& sub = debian_catalog().record(found[0]);
  ASSERT_TRUE(sub.subordinate);
  const catalog::ImportResult result = catalog::import_station(debian_catalog(), sub, options_of(), folder.path());
  const catalog::Conversion& c = result.conversion;
  EXPECT_EQ(result.station_file.filename(), "BOSTONLI.TD4");
  EXPECT_NE(c.station.STACMNT.find("; SUBORDINATE OF REC 74 BY OFFSETS"), std::string::npos) << c.station.STACMNT;
  ASSERT_TRUE(c.approximation.has_value());
  EXPECT_GT(c.approximation->events, 1300);
  EXPECT_LE(c.approximation->median_minutes, c.approximation->largest_minutes);
  EXPECT_LT(c.approximation->median_minutes, 10) << "offsets of a few minutes";
  // The reference's constants moved: not the reference's file.
  const catalog::Conversion boston = catalog::convert(debian_catalog(), record_named("Boston, Boston Harbor, Massachusetts"), options_of());
  EXPECT_NE(c.station.AMP, boston.station.AMP);
}

TEST_F(ImportTest, CurrentStationHasNoMetricForm) {
  EXPECT_THROW(catalog::convert(debian_catalog(), record_named("Hell Gate (off Mill Rock), New York Current"),
                                options_of(true)),
               catalog::ImportError);
}

TEST_F(ImportTest, ExistingStationFileIsKeptUnlessReplacing) {
  const catalog::Record& boston = record_named("Boston, Boston Harbor, Massachusetts");
  // The base name given (--as) is taken: the file is kept, nothing written.
  catalog::ImportOptions given = options_of();
  given.base = "BOSTON";
  for (const char* existing : {"BOSTON.TD4", "boston.td4"}) {
    folder.write(existing, "mine");
    try {
      catalog::import_station(debian_catalog(), boston, given, folder.path());
      ADD_FAILURE() << "replaced " << existing;
    } catch (const catalog::ImportError& e) {
      EXPECT_EQ(e.reason, catalog::ImportError::Reason::Exists) << e.what();
    }
    EXPECT_EQ(folder.read(existing), "mine");
    EXPECT_EQ(catalog_tests::files_in(folder.path()), std::vector<std::string>{existing}) << "nothing else written";
    fs::remove(folder.path() / existing);
  }

  // The base name made from the name is taken by another file: the next
  // free one, said in a remark.
  folder.write("BOSTON.TD4", "mine");
  const catalog::ImportResult numbered = catalog::import_station(debian_catalog(), boston, options_of(), folder.path());
  EXPECT_EQ(numbered.station_file.filename(), "BOSTON2.TD4");
  EXPECT_EQ(folder.read("BOSTON.TD4"), "mine");
  ASSERT_FALSE(numbered.conversion.remarks.empty());
  EXPECT_EQ(numbered.conversion.remarks.back(), "BOSTON.TD4 holds another station: the file is BOSTON2.TD4");
  fs::remove(folder.path() / "BOSTON2.TD4");
  fs::remove(folder.path() / "STALIST.T&C");

  catalog::ImportOptions replace = options_of();
  replace.replace = true;
  const catalog::ImportResult first = catalog::import_station(debian_catalog(), boston, replace, folder.path());
  EXPECT_TRUE(first.replaced);
  EXPECT_TRUE(first.listed);
  EXPECT_EQ(folder.read("BOSTON.TD4"), catalog::station_file_content(first.conversion.station));
  // Replacing it again does not list it twice.
  const catalog::ImportResult second = catalog::import_station(debian_catalog(), boston, replace, folder.path());
  EXPECT_TRUE(second.replaced);
  EXPECT_FALSE(second.listed);
  EXPECT_EQ(folder.read("STALIST.T&C"), sf::station_list_line(first.conversion.station.STANAME));
}

TEST_F(ImportTest, StationFileIsWrittenWholeThenItsLineAppendedToTheList) {
  const std::string earlier = "\"AN EARLIER STATION\"\r\n";
  folder.write("STALIST.T&C", earlier);
  const catalog::ImportResult result = catalog::import_station(
      debian_catalog(), record_named("Hell Gate (off Mill Rock), New York Current"), options_of(), folder.path());
  EXPECT_EQ(catalog_tests::files_in(folder.path()), (std::vector<std::string>{"HELLGATE.CR4", "STALIST.T&C"}))
      << "no temporary file left";
  EXPECT_EQ(folder.read("STALIST.T&C"), earlier + sf::station_list_line(result.conversion.station.STANAME));

  // The file reads back as the station converted.
  std::ifstream in(result.station_file, std::ios::binary);
  const Station back = sf::read_station(in);
  const Station& st = result.conversion.station;
  EXPECT_EQ(back.STANAME, st.STANAME);
  EXPECT_EQ(back.STANOTES, st.STANOTES);
  EXPECT_EQ(back.KTIDTYP, 2);
  EXPECT_EQ(back.AZFLOOD, 50);
  EXPECT_EQ(back.AZEBB, 230);
  EXPECT_EQ(back.CLIST, st.CLIST);
}

TEST_F(ImportTest, MissingFolderIsAWriteFailure) {
  try {
    catalog::import_station(debian_catalog(), record_named("Boston, Boston Harbor, Massachusetts"), options_of(),
                            folder.path() / "no-such-folder");
    FAIL();
  } catch (const catalog::ImportError& e) {
    EXPECT_EQ(e.reason, catalog::ImportError::Reason::Write);
  }
}

// korvel --import as a user runs it, with writes cut short as on a full
// disk: an older station file stays byte for byte, no temporary file is
// left, the list gets no line for a file that was not written and never half
// a line, and the command says what failed with status 1.
struct ImportCutShort {
  const char* name;
  const char* older;          // an older BARHARBO.TD4 ("" for none), replaced with --replace
  rlim_t limit;               // bytes
  size_t list_size;           // the station list made this long first
  const char* message;        // on standard error
  bool station_written;
};

void PrintTo(const ImportCutShort& c, std::ostream* os) { *os << c.name; }

class ImportWriteCutShort : public catalog_tests::DebianCatalogTest,
                            public testing::WithParamInterface<ImportCutShort> {
 protected:
  testing_support::TempFolder folder{"korvel-import"};
};

TEST_P(ImportWriteCutShort, LosesNothing) {
  const ImportCutShort& c = GetParam();
  std::string list = read_text(fs::path(KORVEL_STATIONS) / "STALIST.T&C");
  list += std::string(c.list_size - list.size() - 2, 'P') + "\r\n";
  folder.write("STALIST.T&C", list);
  if (*c.older) folder.write("BARHARBO.TD4", c.older);
  const auto before = testing_support::folder_snapshot(folder.path());

  testing_support::ProgramRun run;
  run.folder = folder.path();
  run.argv = {KORVEL_BINARY, "--import", "bar harbor", "--catalog", catalog_tests::kDebianFile};
  if (*c.older) run.argv.push_back("--replace");
  run.file_size_limit = c.limit;
  run.ignore_size_signal = false;  // the program ignores it itself
  const auto result = testing_support::run_program(run);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;

  auto after = testing_support::folder_snapshot(folder.path());
  if (c.station_written) {
    ASSERT_EQ(after.count("BARHARBO.TD4"), 1u);
    std::istringstream in(after["BARHARBO.TD4"]);
    EXPECT_EQ(sf::read_station(in).STANAME.substr(0, 10), "BAR HARBOR");
    after.erase("BARHARBO.TD4");
  }
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, ImportWriteCutShort,
    testing::Values(
        ImportCutShort{"NewStationFile", "", 300, 1000, "cannot write BARHARBO.TD4 (disk full)", false},
        ImportCutShort{"ReplacedStationFile", "an older import\r\n", 300, 1000,
                       "cannot write BARHARBO.TD4 (disk full)", false},
        // The station file (about 1 KB) is written; the list, 40 bytes short
        // of the limit, cannot take the 81 bytes of its line.
        ImportCutShort{"ListLine", "", 4096, 4096 - 40, "wrote BARHARBO.TD4 but cannot add it to STALIST.T&C (disk full)",
                       true}),
    [](const testing::TestParamInfo<ImportCutShort>& p) { return std::string(p.param.name); });

}  // namespace
