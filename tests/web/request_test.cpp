// The server's own reading of request targets, listen addresses, the land
// of the map, the cache, and the answers of the site to requests (in
// process, on the bundled stations).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <thread>

#include "tests/temp_folder.h"
#include "web/answer_encoding.h"
#include "web/cache.h"
#include "web/directory.h"
#include "web/html.h"
#include "web/map.h"
#include "web/request.h"
#include "web/serve_command.h"
#include "web/station_page.h"
#include "web/site.h"

namespace web {
namespace {

TEST(RequestTarget, ReadsOrRefusesEachTarget) {
  struct Case {
    std::string target;
    int status;  // 0: read
    std::vector<std::string> segments;
  };
  const std::vector<Case> cases = {
      {"/", 0, {}},
      {"/station/boston", 0, {"station", "boston"}},
      {"/station/boston/", 0, {"station", "boston"}},
      {"/a%20b/c", 0, {"a b", "c"}},
      {"/caf%C3%A9", 0, {"café"}},
      {"/../etc/passwd", 400, {}},
      {"/assets/../../etc/passwd", 400, {}},
      {"/assets/%2e%2e/%2e%2e/etc/passwd", 400, {}},
      {"/assets/%2E%2E", 400, {}},
      {"/assets/.", 400, {}},
      {"/assets/..%2fetc", 400, {}},
      {"/assets/..%5cetc", 400, {}},
      {"/assets/%2fetc%2fpasswd", 400, {}},
      {"//etc/passwd", 400, {}},
      {"/assets//etc", 400, {}},
      {"//", 400, {}},
      {"/assets/style.css%00.js", 400, {}},
      {"/%00", 400, {}},
      {"/a%0d%0aSet-Cookie:x", 400, {}},
      {"/a%", 400, {}},
      {"/a%zz", 400, {}},
      {"/a%c3", 400, {}},       // a UTF-8 sequence cut short
      {"/a%c0%ae", 400, {}},    // an overlong "."
      {"/a%ed%a0%80", 400, {}}, // a surrogate
      {"etc/passwd", 400, {}},
      {"http://example.com/etc/passwd", 400, {}},
      {"*", 400, {}},
      {"", 400, {}},
      {"/x#fragment", 400, {}},
      {"/" + std::string(kMaxTargetBytes, 'a'), 414, {}},
      {"/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q", 404, {}},
  };
  for (const Case& c : cases) {
    const ParsedTarget p = parse_target(c.target);
    if (c.status == 0) {
      ASSERT_TRUE(p.target) << c.target << ": " << p.error.message;
      EXPECT_EQ(p.target->segments, c.segments) << c.target;
    } else {
      EXPECT_FALSE(p.target) << c.target;
      EXPECT_EQ(p.error.status, c.status) << c.target << ": " << p.error.message;
    }
  }
}

TEST(RequestTarget, DecodesTheQueryAndRefusesWhatItCannotTake) {
  const ParsedTarget p = parse_target("/search?q=bar+harbor&x=%3Cscript%3E&empty=&&flag");
  ASSERT_TRUE(p.target) << p.error.message;
  EXPECT_EQ(p.target->param("q"), "bar harbor");
  EXPECT_EQ(p.target->param("x"), "<script>");
  EXPECT_EQ(p.target->param("empty"), "");
  EXPECT_EQ(p.target->param("flag"), "");
  EXPECT_EQ(p.target->param("missing"), std::nullopt);

  std::string many = "/?";
  for (size_t i = 0; i <= kMaxParameters; ++i) many += "p" + std::to_string(i) + "=1&";
  for (const std::string& bad : {std::string("/?q=a%00b"), std::string("/?q=%"), std::string("/?=x"),
                                 std::string("/?q=1&q=2"), std::string("/?q=%ff"), "/?q=" + std::string(kMaxParameterBytes + 1, 'a'),
                                 many}) {
    const ParsedTarget refused = parse_target(bad);
    EXPECT_FALSE(refused.target) << bad;
    EXPECT_EQ(refused.error.status, 400) << bad;
  }
}

TEST(RequestTarget, EncodingAndDecodingGiveTheTextBack) {
  for (const std::string text : {"", "boston", "a b&c=d/e?f", "<script>\"'", "café ☃"}) {
    EXPECT_EQ(percent_decode(percent_encode(text), false), text);
    EXPECT_EQ(percent_encode(text).find_first_of(" &=/?<>\"'"), std::string::npos);
  }
  EXPECT_EQ(percent_decode("a+b", true), "a b");
  EXPECT_EQ(percent_decode("a+b", false), "a+b");
}

TEST(ListenAddress, PortAloneIsTheLoopback) {
  EXPECT_EQ(parse_listen_address("8080"), std::pair(std::string("127.0.0.1"), 8080));
  EXPECT_EQ(parse_listen_address("0.0.0.0:80"), std::pair(std::string("0.0.0.0"), 80));
  EXPECT_EQ(parse_listen_address("[::1]:8080"), std::pair(std::string("::1"), 8080));
  EXPECT_EQ(parse_listen_address("localhost:0"), std::pair(std::string("localhost"), 0));
  for (const char* bad : {"", "x", "65536", "-1", ":80", "::1:80", "[::1]", "[::1]80", "1.2.3.4:", "80a"})
    EXPECT_EQ(parse_listen_address(bad), std::nullopt) << bad;
}

TEST(Html, EscapesMarkupAndQuotes) {
  EXPECT_EQ(html_escape("<script>alert('x')</script> & \"y\""),
            "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;y&quot;");
}

TEST(Map, LandOfATopologyWithDeltaEncodedArcs) {
  // One square ring from two arcs, the second one reversed (~1 = -2).
  const std::string topo = R"({"type":"Topology","transform":{"scale":[1,1],"translate":[-10,-10]},
    "objects":{"land":{"type":"GeometryCollection","geometries":[{"type":"Polygon","arcs":[[0,-2]]}]}},
    "arcs":[[[0,0],[20,0],[0,20]],[[0,0],[0,20],[20,0]]]})";
  EXPECT_EQ(land_path(topo), "M-10.0 10.0L10.0 10.0L10.0 -10.0L-10.0 -10.0L-10.0 10.0Z");
  EXPECT_EQ(land_path("{}"), std::nullopt);
  EXPECT_EQ(land_path("not json"), std::nullopt);
  EXPECT_EQ(land_path(R"({"type":"Topology","arcs":[],"objects":{"x":{"type":"Polygon","arcs":[[5]]}}})"), std::nullopt);
  // The same ring as GeoJSON; a ring across the antimeridian (170 to 190
  // degrees east) drawn again a turn to the west.
  const auto geojson = nlohmann::json::parse(land_geojson(topo).value());
  EXPECT_EQ(geojson["features"][0]["geometry"]["coordinates"],
            nlohmann::json::parse("[[[[-10,-10],[10,-10],[10,10],[-10,10],[-10,-10]]]]"));
  const std::string across = R"({"type":"Topology","objects":{"land":{"type":"Polygon","arcs":[[0]]}},
    "arcs":[[[170,0],[-170,0],[-170,10],[170,0]]]})";
  const auto wrapped = nlohmann::json::parse(land_geojson(across).value())["features"][0]["geometry"]["coordinates"];
  ASSERT_EQ(wrapped.size(), 2u);
  EXPECT_EQ(wrapped[0][0][1], nlohmann::json::parse("[190,0]"));
  EXPECT_EQ(wrapped[1][0][1], nlohmann::json::parse("[-170,0]"));
  EXPECT_EQ(land_geojson("{}"), std::nullopt);
}

TEST(AnswerEncoding, GzipIsTakenByItsQValue) {
  for (const auto& [header, gzip] : std::vector<std::pair<std::string, bool>>{
           {"gzip", true}, {"GZIP", true}, {"deflate, gzip;q=0.1", true}, {"gzip;q=0", false}, {"gzip; q=0.000", false},
           {"br", false}, {"*", true}, {"*;q=0", false}, {"gzip;q=0, *", false}, {"identity", false}, {"", false},
           {"gzip;q=x", false}, {"x-gzip", true}}) {
    EXPECT_EQ(accepts_gzip(header), gzip) << header;
  }
}

TEST(AnswerEncoding, ASingleRangeIsAPartSeveralTheWhole) {
  struct Case {
    std::string range;
    RangeChoice::Kind kind;
    size_t first = 0, last = 0;
  };
  for (const Case& c : {Case{"bytes=0-9", RangeChoice::Part, 0, 9}, Case{"bytes=5-", RangeChoice::Part, 5, 99},
                        Case{"bytes=-10", RangeChoice::Part, 90, 99}, Case{"bytes=90-500", RangeChoice::Part, 90, 99},
                        Case{"bytes=-500", RangeChoice::Part, 0, 99}, Case{"bytes=100-", RangeChoice::Unsatisfiable},
                        Case{"bytes=-0", RangeChoice::Unsatisfiable}, Case{"bytes=0-1,5-6", RangeChoice::Whole},
                        Case{"bytes=0-,0-", RangeChoice::Whole}, Case{"bytes=9-1", RangeChoice::Whole},
                        Case{"items=0-1", RangeChoice::Whole}, Case{"bytes=a-b", RangeChoice::Whole},
                        Case{"bytes=18446744073709551616-", RangeChoice::Whole}}) {
    const RangeChoice r = choose_range(c.range, 100);
    EXPECT_EQ(r.kind, c.kind) << c.range;
    if (c.kind == RangeChoice::Part) {
      EXPECT_EQ(r.first, c.first) << c.range;
      EXPECT_EQ(r.last, c.last) << c.range;
    }
  }
}

TEST(DayCurve, LaidOutForItsBoxWithAMarkAtNowWithinTheDay) {
  std::vector<std::pair<double, double>> values;
  const double start = 1798761600;  // 2027-01-01 00:00 UTC
  for (int k = 0; k <= 144; ++k) values.emplace_back(start + k * 600.0, 5 + 4 * std::sin(k * 0.09));
  const std::string svg = day_curve_svg(values, start, start + 14 * 3600 + 300, "ft", true);
  // No scale of its own (no viewBox on the picture), only the stretched curve.
  EXPECT_EQ(svg.rfind("<svg class=\"day-curve\" width=\"100%\" height=\"170\" overflow=\"visible\" role=\"img\"", 0), 0u) << svg.substr(0, 100);
  const size_t plot = svg.find("<svg class=\"plot\"");
  ASSERT_NE(plot, std::string::npos);
  EXPECT_EQ(svg.find("viewBox"), svg.find("viewBox=\"0 0 1440 1000\" preserveAspectRatio=\"none\"", plot));
  EXPECT_EQ(svg.find("viewBox", svg.find("viewBox") + 1), std::string::npos);
  // 14:05 is 58.68 % of the day.
  EXPECT_NE(svg.find("<line class=\"now\" x1=\"58.68%\""), std::string::npos);
  EXPECT_NE(svg.find("<text class=\"axis\" x=\"50.00%\" y=\"100%\" dy=\"-7\" text-anchor=\"middle\">12:00</text>"), std::string::npos);
  EXPECT_NE(svg.find(">9.0</text>"), std::string::npos);  // the day's highest and lowest values, labelled
  EXPECT_NE(svg.find(">1.0</text>"), std::string::npos);
  EXPECT_NE(svg.find(">ft</text>"), std::string::npos);
  // The line through every value.
  const size_t line = svg.find("<path class=\"line\" vector-effect=\"non-scaling-stroke\" d=\"");
  ASSERT_NE(line, std::string::npos);
  const std::string d = svg.substr(line, svg.find("\"/>", line) - line);
  EXPECT_EQ(std::count(d.begin(), d.end(), 'L'), 144);
  // Late in the day the label stands left of the mark, inside the picture.
  EXPECT_NE(day_curve_svg(values, start, start + 23 * 3600, "ft", true).find("dx=\"-5\" y=\"6.00%\" dy=\"10\" text-anchor=\"end\">now</text>"),
            std::string::npos);
  EXPECT_NE(svg.find("dx=\"5\" y=\"6.00%\" dy=\"10\">now</text>"), std::string::npos);
  // Now outside the day: no mark; no values: no curve.
  EXPECT_EQ(day_curve_svg(values, start, start + 90000, "ft", true).find("class=\"now\""), std::string::npos);
  EXPECT_EQ(day_curve_svg({}, start, start, "ft", true), "");
}

TEST(Cache, KeepsAValueForItsLifetimeOnly) {
  TimedCache<int> cache(std::chrono::seconds(1), 1 << 20, [](const int&) { return sizeof(int); });
  int made = 0;
  const auto make = [&] { return ++made; };
  EXPECT_EQ(*cache.get("a", make), 1);
  EXPECT_EQ(*cache.get("a", make), 1);
  EXPECT_EQ(*cache.get("b", make), 2);
  EXPECT_EQ(cache.stats().hits, 1u);
  EXPECT_EQ(cache.stats().misses, 2u);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(*cache.get("a", make), 3);
  // The sweep drops what expired, even with room to spare.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(cache.stats().entries, 2u);
  cache.sweep();
  EXPECT_EQ(cache.stats().entries, 0u);
  EXPECT_EQ(cache.stats().bytes, 0u);
}

TEST(Cache, HoldsNoMoreThanItsBudgetOfBytes) {
  const std::size_t budget = 1 << 20;
  TimedCache<std::string> cache(std::chrono::minutes(1), budget, [](const std::string& s) { return s.size(); });
  // 3,000 values of 10 KB: 30 MB asked for, the newest kept within 1 MB.
  for (int i = 0; i < 3000; ++i) {
    cache.get("key" + std::to_string(i), [&] { return std::string(10000, 'x'); });
    ASSERT_LE(cache.stats().bytes, budget);
  }
  EXPECT_GT(cache.stats().bytes, budget / 2);
  int made = 0;
  cache.get("key2999", [&] { return std::to_string(++made); });
  EXPECT_EQ(made, 0) << "the newest entry stays";
  cache.get("key0", [&] { return std::to_string(++made); });
  EXPECT_EQ(made, 1) << "the oldest went";
  // A value larger than a shard's share is given, not kept.
  EXPECT_EQ(cache.get("huge", [] { return std::string(budget, 'h'); })->size(), budget);
  EXPECT_LE(cache.stats().bytes, budget);
}

// The site on the bundled stations and a station whose name is markup.
class SiteTest : public testing::Test {
 protected:
  SiteTest() {
    std::filesystem::copy_file(std::filesystem::path(KORVEL_STATIONS) / "BOSTON.TD4", folder.path() / "BOSTON.TD4");
    std::filesystem::copy_file(std::filesystem::path(KORVEL_STATIONS) / "CHSHRBRC.CR4", folder.path() / "CHSHRBRC.CR4");
    std::string boston = folder.read("BOSTON.TD4");
    const std::string name = "BOSTON, BOSTON HARBOR, MASSACHUSETTS";
    const std::string markup = "<SCRIPT>ALERT(1)</SCRIPT> & 'Q'";
    boston.replace(boston.find(name), name.size(), markup + std::string(name.size() - markup.size(), '-'));
    folder.write("SCRIPT.TD4", boston);
    directory = Directory::load(folder.path(), nullptr);
    site = std::make_unique<Site>(*directory, KORVEL_WEB_ASSETS);
  }
  testing_support::TempFolder folder{"korvel-site"};
  std::unique_ptr<Directory> directory;
  std::unique_ptr<Site> site;
};

TEST_F(SiteTest, StationNamesAndQueryTextAreShownAsText) {
  for (const std::string target : {"/station/script", "/search?q=script", "/", "/search?q=%3Cscript%3Ealert(2)%3C/script%3E"}) {
    const Answer a = site->answer("GET", target);
    EXPECT_EQ(a.status, 200) << target;
    EXPECT_EQ(a.body.find("<SCRIPT>"), std::string::npos) << target;
    EXPECT_EQ(a.body.find("<script>alert"), std::string::npos) << target;
  }
  EXPECT_NE(site->answer("GET", "/station/script").body.find("&lt;SCRIPT&gt;ALERT(1)&lt;/SCRIPT&gt; &amp; &#39;Q&#39;"),
            std::string::npos);
  EXPECT_NE(site->answer("GET", "/search?q=%3Cscript%3Ealert(2)%3C/script%3E").body.find("&lt;script&gt;alert(2)"),
            std::string::npos);
  // In JSON the name is a string, whatever it holds.
  const auto j = nlohmann::json::parse(site->answer("GET", "/api/stations/script").body);
  EXPECT_EQ(j["name"], "<SCRIPT>ALERT(1)</SCRIPT> & 'Q'");
}

TEST_F(SiteTest, LimitsAreRefusedWithTheirNameBeforeAnythingIsComputed) {
  struct Case {
    std::string target;
    std::string limit;
    long maximum;
  };
  const std::vector<Case> cases = {
      {"/api/stations/boston/hourly?from=1927-01-01&to=2026-12-31", "range_days", 31},
      {"/api/stations/boston/hourly?from=2027-01-01&to=2027-02-01", "range_days", 31},
      {"/api/stations/boston/extremes?from=2027-01-01&to=2028-01-02", "range_days", 366},  // 367 days
      {"/api/stations/boston/plot.svg?from=2027-01-01&to=2029-01-01", "range_days", 366},
      {"/api/stations?near=42,-71&count=1001", "count", 1000},
      {"/api/stations?find=boston&count=100000", "count", 1000},
  };
  for (const Case& c : cases) {
    const Answer a = site->answer("GET", c.target);
    EXPECT_EQ(a.status, 400) << c.target;
    EXPECT_EQ(a.content_type, "application/json");
    const auto j = nlohmann::json::parse(a.body);
    EXPECT_EQ(j["limit"], c.limit) << c.target;
    EXPECT_EQ(j["maximum"], c.maximum) << c.target;
    EXPECT_EQ(j["status"], 400);
  }
  // Just within the limits.
  EXPECT_EQ(site->answer("GET", "/api/stations/boston/hourly?from=2027-01-01&to=2027-01-31").status, 200);
  EXPECT_EQ(site->answer("GET", "/api/stations/boston/extremes?from=2028-01-01&to=2028-12-31").status, 200);
  EXPECT_EQ(site->answer("GET", "/api/stations?near=42,-71&count=1000").status, 200);
}

TEST_F(SiteTest, BadRequestsAndUnknownStationsHaveTheirStatus) {
  struct Case {
    std::string target;
    int status;
    bool json;
  };
  const std::vector<Case> cases = {
      {"/station/nowhere", 404, false},
      {"/api/stations/nowhere", 404, true},
      {"/api/stations/boston/tides", 404, true},
      {"/api/nothing", 404, true},
      {"/nothing", 404, false},
      {"/assets/secret.txt", 404, false},
      {"/station/boston?from=2027-13-01", 400, false},
      {"/station/boston?from=2027-01-10&to=2027-01-01", 400, false},
      {"/station/boston?from=2027-01-01&to=2027-03-01", 400, false},
      {"/station/boston?tz=Mars/Olympus", 400, false},
      {"/api/stations/boston/extremes?to=yesterday", 400, true},
      {"/api/stations/boston/extremes?datum=NAVD88", 400, true},
      {"/api/stations/chshrbrc/extremes?units=metres", 400, true},
      {"/api/stations/boston/at", 400, true},
      {"/api/stations/boston/at?time=2027-01-01T25:00", 400, true},
      {"/api/stations/boston/at?time=2027-01-01T00:00&every=30&count=1001", 400, true},
      {"/api/stations?near=somewhere", 400, true},
      {"/api/stations?kind=lava", 400, true},
      {"/api/stations?find=a&near=1,2", 400, true},
      {"/near?lat=91&lon=0", 400, false},
      {"/api/stations/%2e%2e", 400, true},
  };
  for (const Case& c : cases) {
    const Answer a = site->answer("GET", c.target);
    EXPECT_EQ(a.status, c.status) << c.target << "\n" << a.body.substr(0, 300);
    if (c.json) {
      EXPECT_EQ(a.content_type, "application/json") << c.target;
      EXPECT_TRUE(nlohmann::json::parse(a.body).contains("error")) << c.target;
    } else {
      EXPECT_NE(a.body.find("<!DOCTYPE html>"), std::string::npos) << c.target;
    }
  }
  EXPECT_EQ(site->answer("POST", "/api/stations").status, 405);
  EXPECT_EQ(site->answer("DELETE", "/station/boston").status, 405);
}

TEST_F(SiteTest, TheApiRefusesUnknownParametersNamingTheKnownOnes) {
  struct Case {
    std::string target, named, known;
  };
  for (const Case& c : {Case{"/api/stations/boston/extremes?form=2027-07-01", "form", "from, to, tz, units, datum"},
                        Case{"/api/stations/boston/events.ics?from=2027-01-01&x=1", "x", "from, to, tz, units, datum"},
                        Case{"/api/stations/boston/at?time=2027-01-01T00:00&to=2027-01-02", "to",
                             "time, every, count, tz, units, datum"},
                        Case{"/api/stations/boston/now?from=2027-01-01", "from", "tz, units, datum"},
                        Case{"/api/stations?find=boston&q=boston", "q", "find, near, kind, count"},
                        Case{"/api/stations/boston?fbclid=1", "fbclid", "takes none"},
                        // A record's id of two segments, its reports and itself.
                        Case{"/api/stations/ticon/brest-822-fra-uhslc_fd/extremes?form=2027-07-01", "form",
                             "from, to, tz, units, datum"},
                        Case{"/api/stations/tcd/8443970/now?from=2027-01-01", "from", "tz, units, datum"},
                        Case{"/api/stations/noaa/8443970?x=1", "x", "takes none"}}) {
    const Answer a = site->answer("GET", c.target);
    EXPECT_EQ(a.status, 400) << c.target;
    const std::string error = nlohmann::json::parse(a.body)["error"];
    EXPECT_NE(error.find(c.named), std::string::npos) << c.target << ": " << error;
    EXPECT_NE(error.find(c.known), std::string::npos) << c.target << ": " << error;
  }
  // A parameter given twice.
  EXPECT_EQ(site->answer("GET", "/api/stations/boston/extremes?from=2027-01-01&from=2027-02-01").status, 400);
  // The known ones are answered.
  EXPECT_EQ(site->answer("GET", "/api/stations/boston/extremes?from=2027-01-01&to=2027-01-02&tz=utc").status, 200);
}

TEST_F(SiteTest, PagesDropUnknownParametersAndAnswerWithTheirCanonicalAddress) {
  const auto location = [](const Answer& a) {
    for (const auto& [name, value] : a.headers)
      if (name == "Location") return value;
    return std::string();
  };
  for (const auto& [target, canonical] : std::vector<std::pair<std::string, std::string>>{
           {"/station/boston?fbclid=IwAR0&from=2027-01-01&utm_source=x", "/station/boston?from=2027-01-01"},
           {"/search?q=boston%20harbor&utm_medium=social", "/search?q=boston%20harbor"},
           {"/?fbclid=1", "/"},
           {"/assets/style.css?v=3", "/assets/style.css"}}) {
    const Answer a = site->answer("GET", target);
    EXPECT_EQ(a.status, 301) << target;
    EXPECT_EQ(location(a), canonical) << target;
    EXPECT_EQ(site->answer("GET", canonical).status, 200) << canonical;
  }
  // A record's page (an id of two segments) likewise.
  const Answer a = site->answer("GET", "/station/ticon/brest-822-fra-uhslc_fd?fbclid=1&tz=utc");
  EXPECT_EQ(a.status, 301);
  EXPECT_EQ(location(a), "/station/ticon/brest-822-fra-uhslc_fd?tz=utc");
}

TEST_F(SiteTest, NoTimeBeyondTheYear9999) {
  // The week from the last day would reach the year 10000: the command
  // line's rule refuses it.
  Answer a = site->answer("GET", "/api/stations/boston/events.ics?from=9999-12-31");
  EXPECT_EQ(a.status, 400);
  const nlohmann::json error = nlohmann::json::parse(a.body);
  EXPECT_EQ(error["limit"], "last_year");
  EXPECT_EQ(error["maximum"], 9999);
  EXPECT_EQ(site->answer("GET", "/api/stations/boston/extremes?from=9999-12-26").status, 400);
  EXPECT_EQ(site->answer("GET", "/api/stations/boston/extremes?from=9999-12-25").status, 200);
  EXPECT_EQ(site->answer("GET", "/station/boston?from=9999-12-31").status, 400);
  // The last day itself: its calendar holds only events of four-digit years.
  a = site->answer("GET", "/api/stations/boston/events.ics?from=9999-12-31&to=9999-12-31");
  ASSERT_EQ(a.status, 200);
  EXPECT_NE(a.body.find("DTSTART:99991231T"), std::string::npos);
  EXPECT_EQ(a.body.find("DTSTART:+"), std::string::npos);
  EXPECT_EQ(a.body.find("DTSTART:1"), std::string::npos);
}

TEST_F(SiteTest, AssetsAndTheStationListAnswerNotModifiedToTheirTags) {
  for (const std::string target : {"/assets/style.css", "/assets/app.js", "/api/stations", "/api/openapi.json", "/map.svg",
                                   "/api/stations.geojson", "/assets/land.geojson", "/assets/leaflet.js",
                                   "/assets/leaflet.markercluster.js", "/assets/images/layers.png"}) {
    const Answer first = site->answer("GET", target);
    ASSERT_EQ(first.status, 200) << target;
    std::string etag, modified;
    for (const auto& [name, value] : first.headers) {
      if (name == "ETag") etag = value;
      if (name == "Last-Modified") modified = value;
    }
    ASSERT_FALSE(etag.empty()) << target;
    ASSERT_FALSE(modified.empty()) << target;
    EXPECT_EQ(site->answer("GET", target, etag).status, 304) << target;
    EXPECT_TRUE(site->answer("GET", target, etag).body.empty()) << target;
    EXPECT_EQ(site->answer("GET", target, {}, modified).status, 304) << target;
    EXPECT_EQ(site->answer("GET", target, "\"other\"").status, 200) << target;
  }
}

TEST_F(SiteTest, AStationPageHoldsTodayTheWeekTheSwitchesAndTheFoldedSource) {
  const Answer a = site->answer("GET", "/station/chshrbrc");
  ASSERT_EQ(a.status, 200) << a.body.substr(0, 300);
  const std::string& page = a.body;
  // In the order a phone shows them.
  size_t at = 0;
  for (const char* part : {"id=\"station-name\"", "id=\"now-value\"", "<svg class=\"day-curve\"", "id=\"today\"", "id=\"sky\"",
                           "id=\"week-table\"", "id=\"switches\"", "id=\"station\"", "<details id=\"attribution\"><summary>Source and licence: <span id=\"licence\">"}) {
    const size_t found = page.find(part, at);
    ASSERT_NE(found, std::string::npos) << part;
    at = found;
  }
  // A current: slack water today, the clock switch but no units or datum.
  EXPECT_NE(page.find("Slack, "), std::string::npos);
  EXPECT_NE(page.find("<select name=\"tz\">"), std::string::npos);
  EXPECT_EQ(page.find("<select name=\"units\">"), std::string::npos);
  EXPECT_EQ(page.find("datum=NAME"), std::string::npos);
  // A tide station offers its units and datums, the chosen one selected.
  const std::string boston = site->answer("GET", "/station/boston?units=metres&datum=MSL").body;
  EXPECT_NE(boston.find("<option value=\"metres\" selected>metres</option>"), std::string::npos);
  EXPECT_NE(boston.find("<option value=\"MSL\" selected>MSL</option>"), std::string::npos);
  EXPECT_NE(boston.find("heights in m above MSL"), std::string::npos);
}

TEST_F(SiteTest, TheMapHasAMarkerForEveryStationLinkedToItsPage) {
  const std::string& map = site->map();
  size_t markers = 0;
  for (size_t at = map.find("<circle class=\"marker"); at != std::string::npos; at = map.find("<circle class=\"marker", at + 1))
    ++markers;
  EXPECT_EQ(markers, directory->listings().size());
  EXPECT_NE(map.find("<a href=\"/station/chshrbrc\" target=\"_top\"><circle class=\"marker current\""), std::string::npos);
  EXPECT_NE(map.find("<a href=\"/station/boston\" target=\"_top\"><circle class=\"marker tide\" cx=\"-71.05\" cy=\"-42.35\""),
            std::string::npos);
  // The currents are drawn over the tides.
  EXPECT_GT(map.find("marker current"), map.rfind("marker tide"));
  // The land is there: a long path of Natural Earth's outlines.
  const size_t land = map.find("class=\"land\"");
  ASSERT_NE(land, std::string::npos);
  EXPECT_GT(map.find("\"/>", land) - land, 10000u);
  // The map is a picture of its own: the home page only points to it.
  const Answer home = site->answer("GET", "/");
  EXPECT_EQ(home.body.find("<circle"), std::string::npos);
  EXPECT_NE(home.body.find("data=\"/map.svg\""), std::string::npos);
  EXPECT_EQ(site->answer("GET", "/map.svg").body, map);
  // The stations as GeoJSON for the pages' map: every one, by kind.
  const auto stations = nlohmann::json::parse(site->answer("GET", "/api/stations.geojson").body);
  ASSERT_EQ(stations["features"].size(), directory->listings().size());
  for (const auto& f : stations["features"]) {
    if (f["properties"]["id"] != "chshrbrc") continue;
    EXPECT_EQ(f["properties"]["kind"], "current");
    EXPECT_EQ(f["geometry"]["type"], "Point");
  }
}

TEST_F(SiteTest, TheDatumsComputedBesideTheSourcesOnThePageAndInTheApi) {
  const Answer api = site->answer("GET", "/api/stations/boston/datums");
  ASSERT_EQ(api.status, 200);
  const nlohmann::json d = nlohmann::json::parse(api.body);
  ASSERT_EQ(d["datums"].size(), 17u);
  EXPECT_EQ(d["datums"][0]["name"], "MHHW");
  const double mhhw = d["datums"][0]["computed"];
  EXPECT_GT(mhhw, 9.0);  // Boston's MHHW is some 10 ft above its MLLW zero
  EXPECT_LT(mhhw, 11.0);
  // In metres when asked; the CSV has a line a datum.
  const nlohmann::json m = nlohmann::json::parse(site->answer("GET", "/api/stations/boston/datums?units=metres").body);
  EXPECT_NEAR(m["datums"][0]["computed"].get<double>(), mhhw * 0.3048, 0.001);
  const Answer csv = site->answer("GET", "/api/stations/boston/datums.csv");
  EXPECT_EQ(std::count(csv.body.begin(), csv.body.end(), '\n'), 18);

  // The page lists them, above its datum as its heights are.
  char cell[40];
  std::snprintf(cell, sizeof cell, "MHHW</abbr></th><td>%.2f</td>", mhhw);
  Answer a = site->answer("GET", "/station/boston");
  ASSERT_EQ(a.status, 200);
  EXPECT_NE(a.body.find("<details id=\"datums\">"), std::string::npos);
  EXPECT_NE(a.body.find(cell), std::string::npos);
  a = site->answer("GET", "/station/boston?datum=MSL");
  EXPECT_NE(a.body.find("Tidal datums (ft above MSL)"), std::string::npos);
  EXPECT_NE(a.body.find("MSL</abbr></th><td>0.00</td>"), std::string::npos);
  // A current station has none.
  EXPECT_EQ(site->answer("GET", "/api/stations/chshrbrc/datums").status, 400);
  EXPECT_EQ(site->answer("GET", "/station/chshrbrc").body.find("id=\"datums\""), std::string::npos);
  EXPECT_EQ(site->answer("GET", "/api/stations/boston/datums?from=2027-01-01").status, 400);
}

// The default week starts on the station's own date, not the machine's UTC
// one, and the answer cache is keyed by that date: at 19:01 in Boston (00:01
// UTC the next day) the week starts today; five hours on, tomorrow.
TEST_F(SiteTest, TheDefaultWeekStartsOnTheStationsDate) {
  const char* today = std::getenv("KORVEL_TODAY");
  const std::string kept_today = today ? today : "";
  unsetenv("KORVEL_TODAY");
  const auto from = [&](const std::string& target) {
    const nlohmann::json j = nlohmann::json::parse(site->answer("GET", target).body);
    return (j.is_array() ? j.at(0) : j).at("range").at("from").get<std::string>();
  };
  setenv("KORVEL_NOW", "2027-01-03T00:01:00Z", 1);
  EXPECT_EQ(from("/api/stations/boston/extremes"), "2027-01-02");
  EXPECT_EQ(from("/api/stations/boston/extremes?tz=utc"), "2027-01-03");
  setenv("KORVEL_NOW", "2027-01-03T05:01:00Z", 1);
  EXPECT_EQ(from("/api/stations/boston/extremes"), "2027-01-03");
  unsetenv("KORVEL_NOW");
  if (today) setenv("KORVEL_TODAY", kept_today.c_str(), 1);
}

}  // namespace
}  // namespace web
