// The catalogue commands of the korvel program: output formats, usage
// errors and failures with their exit statuses, and a whole run: a station
// imported from the database and then predicted by the interactive program.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>

#include "catalog/ranking.h"
#include "catalog/search.h"
#include "catalog/station_import.h"
#include "engine/evaluation.h"
#include "tests/catalog/catalog_fixture.h"

namespace {

namespace fs = std::filesystem;
using catalog_tests::kDebianFile;
using catalog_tests::run_korvel;

// Each test starts the korvel binary in a temporary folder and judges it from outside: by its
// status, its two output streams and the files it leaves. Expected values are partly literals and
// partly results of calling the catalogue library on the same database, so program and library
// have to agree. The plain tests make their own folder; the fixture's tests share one database and
// name it with catalog_option(). CSV goes through csv_rows and the printed table through events_of
// before anything is compared. The last test also recomputes the curve with the engine, whose
// state must be prepared before heights are asked of it.
class CommandLineTest : public catalog_tests::DebianCatalogTest {
 protected:
  // The leading space lets this be appended to any arguments, and the single quotes keep a path
  // with spaces one shell word.
  std::string catalog_option() const { return " --catalog '" + kDebianFile + "'"; }
  testing_support::TempFolder folder{"korvel-cli"};
};

// A quote switches the quoted state and commas split only outside it, so 74,"Boston, Boston
// Harbor",tide gives three fields. Lines are cut first, so a quoted field must not hold a line
// break. Empty text gives no rows.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  // Fields with quotes and commas, as written for CSV.
  std::vector<std::vector<std::string>> rows;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) {
    // Starting with one empty field keeps fields.back() valid and makes n separating commas give n
    // + 1 fields, empty ones at the end included.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char ch = line[i];
      // A doubled quote must be tested before the single one: "a""b" then reads as a"b. An empty
      // field "" is not caught here, because its first quote is met while quoted is still false.
      if (quoted && ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        // Steps over the second quote of the pair, which would otherwise end the quoted part.
        ++i;
      } else if (ch == '"') {
        quoted = !quoted;
      } else if (ch == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += ch;
      }
    }
    rows.push_back(fields);
  }
  return rows;
}

TEST(CommandLineHelp, DescribesEveryOption) {
  testing_support::TempFolder folder("korvel-cli");
  const catalog_tests::Run run = run_korvel("--help", folder.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Only the presence of each word is checked, so the wording and order of the help may change
  // freely.
  for (const char* option : {"--find", "--near", "--count", "--import", "--as", "--metric", "--replace",
                             "--catalog", "--format", "--harmonic", "--help", "STATION"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  EXPECT_NE(run.out.find("Examples:"), std::string::npos);
}

TEST(CommandLineUsage, MistakesAreUsageErrorsWithStatusTwo) {
  testing_support::TempFolder folder("korvel-cli");
  // One mistake per entry, so a failure points at one rule: an option without its companion
  // (--count without --near), a value out of range (latitude 95, longitude -190, count 0), two
  // commands at once, or a value left out.
  const char* cases[] = {
      "--bogus",
      "--count 3 --find boston",
      "--near 42,-71 --count 0",
      "--find boston --format xml",
      "--near north",
      "--near 95,10",
      "--near 42,-190",
      "--find boston --near 42,-71",
      "--import 74 --as TOOLONGNAME",
      "--import 74 --as 'A B'",
      "--metric",
      "--catalog x.tcd",
      "--harmonic",
      "BOSTON.TD4 --find boston",
      "--import 74 --harmonic",
      "--find",
  };
  for (const char* args : cases) {
    const catalog_tests::Run run = run_korvel(args, folder.path());
    EXPECT_EQ(run.status, 2) << args << "\n" << run.err;
    // A search backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(run.err.rfind("korvel: ", 0), 0u) << args << "\n" << run.err;
    EXPECT_EQ(run.out, "") << args;
  }
  // Checked after all the runs: a usage error has to be found before anything is written.
  EXPECT_TRUE(catalog_tests::files_in(folder.path()).empty());
}

TEST(CommandLineUsage, MissingOrUnreadableCatalogueIsStatusTwoNamingThePaths) {
  testing_support::TempFolder folder("korvel-cli");
  // The file exists and can be opened, so the refusal has to come from its content.
  folder.write("garbage.tcd", std::string(5000, 'z'));
  struct Case {
    std::string args, env, named;
  };
  // The second case gives no --catalog, so the folders of HFILE_PATH are tried; the message lists
  // them with a comma and a space where the variable has a colon.
  const Case cases[] = {
      {"--find boston --catalog /no/such.tcd", "", "/no/such.tcd"},
      {"--near 42,-71", "HFILE_PATH=/no/a:/no/b", "/no/a, /no/b"},
      {"--import 74 --catalog garbage.tcd", "", "garbage.tcd: not a TCD file"},
  };
  for (const Case& c : cases) {
    const catalog_tests::Run run = run_korvel(c.args, folder.path(), c.env);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_EQ(run.err.rfind("korvel: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
  EXPECT_EQ(catalog_tests::files_in(folder.path()), std::vector<std::string>{"garbage.tcd"}) << "nothing written";
}

TEST_F(CommandLineTest, FindListsRecordsAsTextCsvOrJson) {
  // The capitals here and in the format name JSON below must make no difference: all three outputs
  // are held against one list, found with lower-case words.
  const catalog_tests::Run text = run_korvel("--find Boston Harbor Massachusetts" + catalog_option(), folder.path());
  EXPECT_EQ(text.status, 0) << text.err;
  const catalog_tests::Run csv =
      run_korvel("--find boston harbor massachusetts --format csv" + catalog_option(), folder.path());
  const catalog_tests::Run json =
      run_korvel("--find boston harbor massachusetts --format JSON" + catalog_option(), folder.path());
  // The search's records in the ranking's order.
  const std::vector<int> expected = catalog::rank_by_name(
      catalog_tests::debian_catalog(),
      catalog::find_by_name(catalog_tests::debian_catalog(), "boston harbor massachusetts"), "boston harbor massachusetts");
  // With a single record the comparisons of order below would prove nothing.
  ASSERT_GT(expected.size(), 1u);

  // A heading and one line per record, each with its index first.
  std::stringstream lines(text.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.substr(0, 5), "INDEX");
  for (int i : expected) {
    ASSERT_TRUE(std::getline(lines, line));
    // stoi skips leading blanks and stops after the digits, so the index is read whatever the
    // column's width.
    EXPECT_EQ(std::stoi(line), i);
    EXPECT_NE(line.find(catalog_tests::debian_catalog().record(i).name), std::string::npos) << line;
  }

  const auto rows = csv_rows(csv.out);
  // One more row for the heading.
  ASSERT_EQ(rows.size(), expected.size() + 1);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"index", "name", "type", "kind", "latitude", "longitude", "units",
                                               "time_zone", "constituents", "reference_index", "reference_name"}));
  // Looked up by index, not by place, so the check of its fields does not depend on the ranking.
  const auto boston = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r[0] == "74"; });
  ASSERT_NE(boston, rows.end());
  // The last two fields are empty because a reference station has no reference of its own.
  EXPECT_EQ(*boston, (std::vector<std::string>{"74", "Boston, Boston Harbor, Massachusetts", "reference", "tide",
                                               "42.35392", "-71.05033", "feet", "America/New_York", "30", "", ""}));

  const nlohmann::json j = nlohmann::json::parse(json.out);
  ASSERT_EQ(j.size(), expected.size());
  for (const auto& r : j) {
    if (r["type"] == "subordinate") {
      // The index and the name must belong together: the name is looked up again in the catalogue
      // by the index printed.
      EXPECT_EQ(r["reference"]["name"], catalog_tests::debian_catalog().record(r["reference"]["index"]).name);
    } else {
      EXPECT_TRUE(r["reference"].is_null());
    }
  }
  const auto b = std::find_if(j.begin(), j.end(), [](const auto& r) { return r["index"] == 74; });
  ASSERT_NE(b, j.end());
  EXPECT_EQ((*b)["name"], "Boston, Boston Harbor, Massachusetts");
  EXPECT_EQ((*b)["constituents"], 30);
  EXPECT_DOUBLE_EQ((*b)["latitude"].get<double>(), 42.35392);

  // Finding nothing is status 1, not a usage error, and standard output is still valid JSON, an
  // empty array; the message goes to the error stream alone.
  const catalog_tests::Run none = run_korvel("--find zzyzx --format json" + catalog_option(), folder.path());
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(nlohmann::json::parse(none.out), nlohmann::json::array());
  EXPECT_NE(none.err.find("korvel: no station name holds \"zzyzx\""), std::string::npos);
}

TEST_F(CommandLineTest, NearListsTheNearestFirstWithDistances) {
  const catalog_tests::Run run =
      run_korvel("--near 42.35N,71.05W --count 4 --harmonic --format json" + catalog_option(), folder.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json j = nlohmann::json::parse(run.out);
  ASSERT_EQ(j.size(), 4u);
  EXPECT_EQ(j[0]["name"], "Boston, Boston Harbor, Massachusetts");
  // West is negative here: 71.05W in the command is -71.05 for the library.
  const auto near = catalog::nearest(catalog_tests::debian_catalog(), 42.35, -71.05, 4, catalog::Scope::Harmonic);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(j[i]["index"], near[i].index);
    // Half a unit of the third decimal, which a distance rounded to three decimals meets.
    EXPECT_NEAR(j[i]["distance_km"].get<double>(), near[i].km, 0.0005);
    EXPECT_NEAR(j[i]["distance_nmi"].get<double>(), near[i].nautical_miles, 0.0005);
  }
  // The same position written with signs, as CSV.
  const catalog_tests::Run csv =
      run_korvel("--near=42.35,-71.05 --count 4 --harmonic --format csv" + catalog_option(), folder.path());
  const auto rows = csv_rows(csv.out);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].back(), "distance_nmi");
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i + 1][0], std::to_string(near[i].index));
}

TEST_F(CommandLineTest, ImportWritesTheStationOrSaysWhyNot) {
  // This import has to come first: the failures below rely on the file it writes.
  const catalog_tests::Run ok = run_korvel("--import 'Boston, Boston Harbor, Massachusetts'" + catalog_option(), folder.path());
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.out.find("Wrote BOSTON.TD4: ENGLISH, time zone +5.00, 30 of 30 constituents"), std::string::npos)
      << ok.out;
  EXPECT_EQ(catalog_tests::files_in(folder.path()), (std::vector<std::string>{"BOSTON.TD4", "STALIST.T&C"}));
  // Kept to show later that the refused imports left every byte alone.
  const std::string written = folder.read("BOSTON.TD4");

  struct Failure {
    std::string args;
    std::string message;
  };
  // The first case fails only because BOSTON.TD4 is there already, and no case passes --replace.
  // The rest cover a name that settles on no one station, an unknown name, an unknown number and a
  // record that cannot be given in metric.
  const Failure failures[] = {
      {"--import 74", "BOSTON.TD4 already exists"},
      {"--import boston", "fits"},
      {"--import zzyzx", "no station name holds \"zzyzx\""},
      {"--import 99999", "there is no record 99999"},
      {"--import 3 --metric", "no metric form"},
  };
  for (const Failure& f : failures) {
    const catalog_tests::Run run = run_korvel(f.args + catalog_option(), folder.path());
    EXPECT_EQ(run.status, 1) << f.args;
    EXPECT_NE(run.err.find(f.message), std::string::npos) << f.args << "\n" << run.err;
    EXPECT_EQ(run.err.rfind("korvel: ", 0), 0u) << run.err;
  }
  EXPECT_EQ(folder.read("BOSTON.TD4"), written) << "kept";
  EXPECT_EQ(catalog_tests::files_in(folder.path()), (std::vector<std::string>{"BOSTON.TD4", "STALIST.T&C"}));

  // Words that fit one harmonic station and subordinate ones mean it.
  const catalog_tests::Run one = run_korvel("--import anchorage --format json" + catalog_option(), folder.path());
  ASSERT_EQ(one.status, 0) << one.err;
  const nlohmann::json j = nlohmann::json::parse(one.out);
  EXPECT_EQ(j["file"], "ANCHORAG.TD4");
  // Every constituent of Anchorage is kept: the 64's and those beyond them.
  EXPECT_EQ(j["kept"], 119);
  EXPECT_TRUE(j["dropped"].empty()) << j["dropped"];

  // With --replace the same file name is accepted, and --metric makes the change visible: the
  // first import was ENGLISH.
  const catalog_tests::Run replaced = run_korvel("--import 74 --as BOSTON --replace --metric" + catalog_option(), folder.path());
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(folder.read("BOSTON.TD4").find("\r\nMETRIC "), std::string::npos);
}

// Reads the highs and lows screen: per table row its date and its events
// (time HHMM and height).
struct Event {
  std::string date, hhmm;
  double height;
};
// Recognises a table row by its shape and skips all other lines. In " 2027/01/01" the slashes
// stand at positions 5 and 8 and the date is the ten characters from position 1; pairs of time and
// height are read from position 15 until one fails to parse.
std::vector<Event> events_of(const std::string& screen) {
  std::vector<Event> events;
  std::stringstream ss(screen);
  for (std::string line; std::getline(ss, line);) {
    // The length has to be tested first, as it makes the indexing here and the cut at 15 valid.
    if (line.size() < 20 || line[0] != ' ' || line[5] != '/' || line[8] != '/') continue;
    const std::string date = line.substr(1, 10);
    std::stringstream cells(line.substr(15));
    std::string hhmm;
    double height;
    while (cells >> hhmm >> height) events.push_back({date, hhmm, height});
  }
  return events;
}

TEST_F(CommandLineTest, ImportedStationRunsInTheProgramAndGivesItsHighsAndLows) {
  // Portland is not among the bundled stations.
  const catalog_tests::Run imported = run_korvel("--import 'portland casco bay'" + catalog_option(), folder.path());
  ASSERT_EQ(imported.status, 0) << imported.err;
  ASSERT_TRUE(fs::exists(folder.path() / "PORTLAND.TD4"));

  // Opening screens, the station's notes, then menu A without printing; the
  // script ends at the table's closing prompt.
  folder.write("keys.txt", "xxxA\nN\n");
  const catalog_tests::Run run =
      run_korvel("PORTLAND.TD4", folder.path(), "KORVEL_SCRIPT=keys.txt KORVEL_TODAY=2027-01-01");
  // The keys run out at a prompt instead of leaving through the menu, and the program reports that
  // with status 3.
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.out.find("PORTLAND, CASCO BAY, MAINE-------------- 43\xC2\xB0" "39.4'N 070\xC2\xB0" "14.8'W--(PORTLAND.TD4)"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("HIGHS AND LOWS IN FEET"), std::string::npos) << run.out;
  const std::vector<Event> events = events_of(run.out);
  ASSERT_GE(events.size(), 25u) << run.out;
  EXPECT_EQ(events.front().date, "2027/01/01");

  // Each event is an extremum of the imported station's curve at its minute:
  // the rate changes sign within a minute of it, the height is the curve's.
  std::ifstream in(folder.path() / "PORTLAND.TD4", std::ios::binary);
  const Station st = sf::read_station(in);
  // One engine serves all the evaluations below. Its tables, the astronomical terms of the day and
  // the station's constituents are set up once, in this order, before the first height is
  // computed.
  Engine e;
  LOADTBL(e);
  DATEREC day;
  day.DATESTR = " 2027/01/01";
  day.CAL = "XXX";
  PARSEDATE(day);
  ASTROEL(e, day.JD);
  CONPREP(e, st);
  // Gives height and rate at a number of hours after midnight of the first day; hours beyond 24
  // reach the later days. Each call works on a fresh copy of the date, so no call can affect the
  // next.
  auto at = [&](double hours) {
    e.THRS = hours;
    DATEREC d = day;
    HGHTCALC(e, d, 0, st);
    return std::make_pair(e.HRES[1], e.HRES[2]);
  };
  // The first pair decides whether the table opens with a high; from there the kinds must
  // alternate.
  bool high = events[0].height > events[1].height;
  for (const Event& ev : events) {
    // Days since the first of the month, so all events must lie in January: 2027/01/02 at 0630
    // gives 1 * 24 + 6 + 0.5 = 30.5 hours.
    const int day_number = std::stoi(ev.date.substr(8, 2)) - 1;
    const double hours = day_number * 24 + std::stoi(ev.hhmm.substr(0, 2)) + std::stoi(ev.hhmm.substr(2, 2)) / 60.0;
    const auto [height, rate_before] = at(hours - 1.0 / 60);
    const double rate_after = at(hours + 1.0 / 60).second;
    // Rates of opposite sign a minute before and a minute after give a negative product; a rate of
    // zero on either side fails too.
    EXPECT_LT(rate_before * rate_after, 0) << ev.date << " " << ev.hhmm;
    EXPECT_EQ(rate_before > 0, high) << ev.date << " " << ev.hhmm << ": highs and lows alternate";
    // Half a tenth allows for a height printed to one decimal, and the tiny addition for
    // floating-point error at exactly that limit.
    EXPECT_NEAR(at(hours).first, ev.height, 0.05 + 1e-9) << ev.date << " " << ev.hhmm;
    (void)height;
    high = !high;
  }
}

}  // namespace
