// The JSON API gives the command line's rows: every report endpoint parses
// and its rows (and its CSV, byte for byte) are those of the same report of
// the command line for the same station, range and settings; the station
// search gives the catalogue's records as --find and --near list them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>

#include "tests/temp_folder.h"
#include "tests/web/web_fixture.h"
#include "web/request.h"

namespace web_tests {
namespace {

using json = nlohmann::json;

constexpr const char* kNow = "2027-07-04T16:00:00Z";

// What korvel writes on standard output with the arguments, in the folder.
std::string korvel_output(const std::string& args, const std::string& folder = ".") {
  const std::string command = "cd '" + folder + "' && env -u HFILE_PATH KORVEL_TODAY=2027-01-01 KORVEL_NOW=" + kNow +
                              " '" + KORVEL_BINARY + "' " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

class ApiTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new Server({"--quiet", "--stations", KORVEL_STATIONS}, "127.0.0.1:0", {{"KORVEL_NOW", kNow}});
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static json api(const std::string& target) {
    const HttpAnswer a = get(server->port(), target);
    EXPECT_EQ(a.status, 200) << target << "\n" << a.body.substr(0, 300);
    EXPECT_EQ(a.headers["content-type"], "application/json") << target;
    return json::parse(a.body);
  }
  static Server* server;
};
Server* ApiTest::server = nullptr;

TEST_F(ApiTest, ReportsOfABundledStationAreTheCommandLinesRows) {
  struct Case {
    std::string target;  // after /api/stations/
    std::string args;    // of the command line
  };
  const std::vector<Case> cases = {
      {"boston/extremes?from=2027-01-01&to=2027-01-07", "BOSTON --highs-lows --from 2027-01-01 --to 2027-01-07"},
      {"boston/extremes", "BOSTON --highs-lows"},  // the week from today
      {"boston/extremes?from=2027-03-10&to=2027-03-20&tz=America/New_York",
       "BOSTON --highs-lows --from 2027-03-10 --to 2027-03-20 --tz America/New_York"},
      {"boston/extremes?from=2027-01-01&to=2027-12-31&tz=utc&units=metres",
       "BOSTON --highs-lows --from 2027-01-01 --to 2027-12-31 --utc --metric"},
      {"chshrbrc/extremes?from=2027-01-01&to=2027-01-03", "CHSHRBRC --highs-lows --from 2027-01-01 --to 2027-01-03"},
      {"hellgate/extremes?from=2027-01-01&to=2027-01-03", "HELLGATE --highs-lows --from 2027-01-01 --to 2027-01-03"},
      {"kwajalen/extremes?from=2027-01-01&to=2027-01-02", "KWAJALEN --highs-lows --from 2027-01-01 --to 2027-01-02"},
      {"seattle/hourly?from=2027-01-01&to=2027-01-31", "SEATTLE --hourly --from 2027-01-01 --to 2027-01-31"},
      {"boston/at?time=2027-07-04T12:00&every=30&count=48&tz=America/New_York",
       "BOSTON --at 2027-07-04T12:00 --every 30 --count 48 --tz America/New_York"},
      {"boston/at?time=2027-07-04T12:00:20", "BOSTON --at 2027-07-04T12:00:20"},
      {"boston/now?tz=America/New_York", "BOSTON --now --tz America/New_York"},
      {"chshrbrc/now", "CHSHRBRC --now"},
  };
  for (const Case& c : cases) {
    const json web = api("/api/stations/" + c.target);
    const json cli = json::parse(korvel_output(c.args + " --format json", KORVEL_STATIONS)).at(0);
    ASSERT_FALSE(cli["rows"].empty()) << c.args;
    EXPECT_EQ(web["rows"], cli["rows"]) << c.target;
    EXPECT_EQ(web["range"], cli["range"]) << c.target;
    EXPECT_EQ(web["settings"], cli["settings"]) << c.target;
    EXPECT_EQ(web["report"], cli["report"]) << c.target;
    EXPECT_EQ(web["station"]["name"], cli["station"]["name"]) << c.target;
    // The CSV form is the command line's, byte for byte.
    const std::string path = c.target.substr(0, c.target.find('?'));
    const std::string query = c.target.find('?') == std::string::npos ? "" : c.target.substr(c.target.find('?'));
    const HttpAnswer csv = get(server->port(), "/api/stations/" + path + ".csv" + query);
    EXPECT_EQ(csv.status, 200);
    EXPECT_EQ(csv.headers["content-type"], "text/csv; charset=utf-8");
    EXPECT_EQ(csv.body, korvel_output(c.args + " --format csv", KORVEL_STATIONS)) << c.target;
  }
}

TEST_F(ApiTest, ReportsOfCatalogueStationsAreThoseOfTheCommandLineInTheirOwnZone) {
  // Bar Harbor (#38), a subordinate station of the harmonics database, and
  // a station of the world catalogue: the server names them by the ids of
  // the command line, and tells their times in their zones.
  const json bar_harbor = api("/api/stations/tcd/8413320");
  EXPECT_EQ(bar_harbor["id"], "tcd/8413320");
  EXPECT_EQ(bar_harbor["name"], "Bar Harbor, Frenchman Bay, Maine");
  EXPECT_EQ(bar_harbor["time_zone"]["name"], "America/New_York");
  const json subordinates = api("/api/stations?near=44.39N,68.20W&count=40");
  std::string subordinate, world;
  for (const json& st : subordinates["stations"]) {
    const std::string id = st["id"];
    if (subordinate.empty() && id.starts_with("tcd/") && st["subordinate"] == true) subordinate = id;
  }
  // Brest is in the world catalogue only.
  const json brest = api("/api/stations?near=48.38N,4.49W&count=5&kind=tide");
  for (const json& st : brest["stations"])
    if (world.empty() && st["source"] != "tcd") world = st["id"];
  ASSERT_FALSE(subordinate.empty());
  ASSERT_FALSE(world.empty());
  EXPECT_EQ(world, "ticon/brest-822-fra-uhslc_fd");
  for (const std::string& id : {std::string("tcd/8413320"), subordinate, world}) {
    const std::string key = "'#" + id + "'";
    for (const std::string range : {"from=2027-01-01&to=2027-01-07", "from=2027-03-01&to=2027-03-31"}) {
      const json web = api("/api/stations/" + id + "/extremes?" + range);
      const std::string args = key + " --highs-lows --format json --from " + range.substr(5, 10) + " --to " + range.substr(19, 10);
      const json cli = json::parse(korvel_output(args)).at(0);
      ASSERT_FALSE(cli["rows"].empty()) << args;
      EXPECT_EQ(web["rows"], cli["rows"]) << id << " " << range;
      EXPECT_EQ(web["settings"], cli["settings"]) << id;
      EXPECT_EQ(web["station"], cli["station"]) << id;
    }
    // Heights above another of its datums.
    const json datums = api("/api/stations/" + id)["datums"];
    ASSERT_FALSE(datums.empty()) << id;
    const std::string datum = datums.back()["name"];
    const json hourly = api("/api/stations/" + id + "/hourly?from=2027-01-01&to=2027-01-02&tz=utc&datum=" + datum);
    const json cli_hourly = json::parse(korvel_output(key + " --hourly --from 2027-01-01 --to 2027-01-02 --utc --datum " +
                                                      datum + " --format json")).at(0);
    EXPECT_EQ(hourly["station"]["datum"], cli_hourly["station"]["datum"]) << id;
    EXPECT_EQ(hourly["rows"], cli_hourly["rows"]) << id;
    const HttpAnswer csv = get(server->port(), "/api/stations/" + id + "/extremes.csv?from=2027-01-01&to=2027-01-03");
    EXPECT_EQ(csv.body, korvel_output(key + " --highs-lows --from 2027-01-01 --to 2027-01-03 --format csv")) << id;
  }
}

TEST_F(ApiTest, StationSearchListsTheCataloguesRecords) {
  const json cli = json::parse(korvel_output("--find bar harbor --format json"));
  const json web = api("/api/stations?find=bar%20harbor");
  ASSERT_FALSE(cli.empty());
  ASSERT_EQ(web["count"], cli.size());
  for (size_t i = 0; i < cli.size(); ++i) {
    // The one station object: the list's own fields (index, type,
    // constituents, chart_datum; page and api) aside, the same.
    json web_station = web["stations"][i], cli_station = cli[i];
    for (const char* field : {"page", "api", "place"}) web_station.erase(field);
    for (const char* field : {"index", "type", "constituents", "chart_datum"}) cli_station.erase(field);
    if (cli_station["reference"].is_object()) cli_station["reference"].erase("index");
    EXPECT_EQ(web_station, cli_station);
  }
  // Near a position: the catalogue's records, nearest first, with the
  // command line's distances, and the bundled file at its place.
  const json near_cli = json::parse(korvel_output("--near 44.39N,68.20W --count 3 --format json"));
  const json near_web = api("/api/stations?near=44.39N,68.20W&count=3");
  ASSERT_EQ(near_web["stations"].size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(near_web["stations"][i]["name"], near_cli[i]["name"]);
    EXPECT_EQ(near_web["stations"][i]["distance_km"], near_cli[i]["distance_km"]);
  }
  const json boston = api("/api/stations?near=42.3533,-71.05&count=1");
  EXPECT_EQ(boston["stations"][0]["id"], "boston");
  const json currents = api("/api/stations?near=42.3533,-71.05&count=5&kind=current");
  ASSERT_EQ(currents["stations"].size(), 5u);
  for (const json& s : currents["stations"]) EXPECT_NE(s["kind"], "tide");
  // The whole list, with the bundled stations first.
  const json all = api("/api/stations");
  EXPECT_GT(all["count"].get<int>(), 1000);
  EXPECT_EQ(all["stations"][0]["id"], "anchorag");
}

TEST_F(ApiTest, AStationAndItsReportAddresses) {
  const json boston = api("/api/stations/boston");
  EXPECT_EQ(boston["name"], "BOSTON, BOSTON HARBOR, MASSACHUSETTS");
  EXPECT_EQ(boston["kind"], "tide");
  EXPECT_EQ(boston["units"], "ft");
  EXPECT_EQ(boston["datum"], "MLLW");
  EXPECT_EQ(boston["datums"][1]["name"], "MSL");
  EXPECT_NEAR(boston["datums"][1]["value"].get<double>(), 5.21, 0.005);
  EXPECT_EQ(boston["license"]["name"], "Public domain");
  for (const auto& [name, address] : boston["reports"].items()) {
    const HttpAnswer a = get(server->port(), address.get<std::string>());
    EXPECT_EQ(a.status, 200) << address;
  }
  const HttpAnswer svg = get(server->port(), "/api/stations/boston/plot.svg?from=2027-01-01&to=2027-01-02");
  EXPECT_EQ(svg.headers["content-type"], "image/svg+xml");
  EXPECT_NE(svg.body.find("<svg"), std::string::npos);
}

// Units and datum for every tide station: the page's switches, its datum
// list in the units asked for and above the datum asked for, and the
// report's station object the same.
TEST_F(ApiTest, UnitsAndDatumAreOneRuleOnThePageAndTheApi) {
  const HttpAnswer page = get(server->port(), "/station/boston?units=metres&datum=MSL&from=2027-07-01&to=2027-07-02");
  ASSERT_EQ(page.status, 200) << page.body.substr(0, 300);
  EXPECT_NE(page.body.find("<dd>MSL (MLLW -1.59 m)</dd>"), std::string::npos);
  EXPECT_NE(page.body.find("Height (m above MSL)"), std::string::npos);
  EXPECT_NE(page.body.find("heights in m above MSL"), std::string::npos);
  EXPECT_NE(page.body.find("<select name=\"units\">"), std::string::npos);
  EXPECT_NE(page.body.find("<option value=\"metres\" selected>"), std::string::npos);
  EXPECT_NE(page.body.find("<option value=\"MSL\" selected>"), std::string::npos);
  EXPECT_EQ(page.body.find("above MLLW"), std::string::npos) << "the page names the datum asked for everywhere";
  const json report = api("/api/stations/boston/extremes?units=metres&datum=MSL&from=2027-07-01&to=2027-07-01");
  EXPECT_EQ(report["station"]["units"], "m");
  EXPECT_EQ(report["station"]["datum"], "MSL");
  EXPECT_NEAR(report["station"]["datums"][0]["value"].get<double>(), -5.21 * 0.3048, 0.001);
  // Feet at a station in metres, as --feet on the command line.
  const json kwajalein = api("/api/stations/kwajalen/extremes?units=feet&from=2027-07-01&to=2027-07-01");
  EXPECT_EQ(kwajalein["station"]["units"], "ft");
  EXPECT_EQ(kwajalein["rows"], json::parse(korvel_output("KWAJALEN --highs-lows --feet --from 2027-07-01 --to 2027-07-01 --format json")).at(0)["rows"]);
  EXPECT_EQ(get(server->port(), "/api/stations/chshrbrc/extremes?units=feet").status, 400) << "a current is in knots";
}

// The home page stays small with every station listed (the map's stations
// come as their own cached resource), and that resource is answered 304 to
// a browser that has it.
TEST_F(ApiTest, TheHomePageIsSmallAndTheStationDataIsCached) {
  const HttpAnswer home = get(server->port(), "/");
  EXPECT_EQ(home.status, 200);
  EXPECT_LT(home.body.size(), 100u * 1024) << "the home page's HTML";
  const HttpAnswer stations = get(server->port(), "/api/stations.geojson");
  ASSERT_EQ(stations.status, 200);
  EXPECT_EQ(stations.headers["content-type"], "application/geo+json");
  EXPECT_GT(json::parse(stations.body)["features"].size(), 10000u);
  const std::string etag = stations.headers["etag"];
  ASSERT_FALSE(etag.empty());
  const HttpAnswer again = get(server->port(), "/api/stations.geojson", "If-None-Match: " + etag + "\r\n");
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
}

// The same ranking on the command line, the API and the search page: each
// query's first result, and the name offered for a misspelt one.
TEST_F(ApiTest, SearchRanksTheSameOnTheCommandLineTheApiAndThePage) {
  struct Case {
    std::string query;
    std::string first;  // the first result's name starts so, in any letter case
    std::string place;  // and its place holds this
  };
  const std::vector<Case> cases = {
      {"sydney", "Sydney Fort Denison", "Australia"},
      {"cape town", "Cape Town", "South Africa"},
      {"boston", "Boston, Boston Harbor", "Massachusetts, United States"},
      {"brest", "Brest", "France"},
  };
  const auto lower = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  const auto starts = [&](const std::string& name, const std::string& first) {
    return lower(name).rfind(lower(first), 0) == 0;
  };
  for (const Case& c : cases) {
    const json cli = json::parse(korvel_output("--find " + c.query + " --format json"));
    ASSERT_FALSE(cli.empty()) << c.query;
    EXPECT_TRUE(starts(cli[0]["name"], c.first)) << c.query << ": " << cli[0]["name"];
    const json web = api("/api/stations?find=" + web::percent_encode(c.query));
    ASSERT_GT(web["count"], 0) << c.query;
    EXPECT_TRUE(starts(web["stations"][0]["name"], c.first)) << c.query << ": " << web["stations"][0]["name"];
    EXPECT_NE(web["stations"][0]["place"].get<std::string>().find(c.place), std::string::npos) << c.query;
    // The page: its search box holds the query, its first result is the API's.
    const HttpAnswer page = get(server->port(), "/search?q=" + web::percent_encode(c.query));
    EXPECT_NE(page.body.find("name=\"q\" type=\"search\" placeholder=\"Boston\" required value=\"" + c.query + "\""),
              std::string::npos) << c.query;
    const size_t list = page.body.find("<ol id=\"results\"><li><a href=\"/station/");
    ASSERT_NE(list, std::string::npos) << c.query;
    const size_t name = page.body.find("\">", list + 30) + 2;
    EXPECT_EQ(page.body.substr(name, page.body.find("</a>", name) - name),
              web["stations"][0]["name"].get<std::string>()) << c.query;
  }
  // Misspelt names, of one word and of several: nothing found, the name
  // meant offered everywhere.
  for (const auto& [query, meant] : std::vector<std::pair<std::string, std::string>>{
           {"brst", "Brest"}, {"new yrok", "New York"}, {"cape twon", "Cape Town"}, {"port elisabeth", "Port Elizabeth"}}) {
    const std::string command = "env -u HFILE_PATH '" + std::string(KORVEL_BINARY) + "' --find '" + query + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string err;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) err.append(buf, n);
    EXPECT_NE(::pclose(pipe), 0) << query;
    EXPECT_NE(err.find("korvel: did you mean " + meant + "?"), std::string::npos) << err;
    const json web = api("/api/stations?find=" + web::percent_encode(query));
    EXPECT_EQ(web["count"], 0) << query;
    EXPECT_EQ(web["did_you_mean"], json::array({meant})) << query;
    const HttpAnswer page = get(server->port(), "/search?q=" + web::percent_encode(query));
    EXPECT_NE(page.body.find("<p id=\"did-you-mean\">Did you mean <a href=\"/search?q=" + web::percent_encode(meant) + "\">" +
                             meant + "</a>?</p>"),
              std::string::npos) << query;
  }
}

// A current that weakens without turning is a min ebb on its page, told
// with its speed (Admiralty Inlet off Bush Point, 68.4 ft).
TEST_F(ApiTest, AWeakEbbIsAMinEbbOnThePageWithItsSpeed) {
  const HttpAnswer page = get(server->port(), "/station/tcd/PUG1616_25?from=2027-03-29&to=2027-03-29&tz=utc");
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<td>15:36</td><td>Min ebb</td><td class=\"num\">0.13</td>"), std::string::npos);
  EXPECT_EQ(page.body.find("<td>Flood</td><td class=\"num\">-"), std::string::npos) << "a flood with a negative speed";
}

}  // namespace
}  // namespace web_tests
