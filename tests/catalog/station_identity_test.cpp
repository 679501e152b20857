// Each station's one id: the same whatever other catalogues are read, unique
// across records, the name the command line and the UIDs of its events go
// by.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/station_id.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

const fs::path kWorld = KORVEL_WORLD_DATABASE;

// The UIDs of an iCalendar document, in order.
std::vector<std::string> uids_of(const std::string& ics) {
  std::vector<std::string> uids;
  const std::regex uid("\r\nUID:([^\r]*)\r\n");
  for (auto it = std::sregex_iterator(ics.begin(), ics.end(), uid); it != std::sregex_iterator(); ++it)
    uids.push_back((*it)[1]);
  return uids;
}

TEST(StationIdentity, TcdRecordsHaveUniqueIdsOfTheirOwnNamespaceAndAreFoundByThem) {
  SKIP_WITHOUT_DEBIAN_FILE();
  const catalog::Catalog& c = catalog_tests::debian_catalog();
  std::set<std::string> ids;
  for (const catalog::Record& r : c.records()) {
    EXPECT_TRUE(r.id.starts_with("tcd/")) << r.id;
    EXPECT_TRUE(ids.insert(catalog::id_key(r.id)).second) << "twice: " << r.id;
    EXPECT_EQ(c.find_id(r.id), r.index) << r.id;
  }
  // A NOS identifier of a reference station and of its subordinate record.
  const catalog::Record& boston = catalog_tests::record_named("Boston, Boston Harbor, Massachusetts");
  EXPECT_EQ(boston.id, "tcd/8443970");
  int subordinates_sharing = 0;
  for (const catalog::Record& r : c.records())
    if (r.subordinate && c.find_id(r.id.substr(0, r.id.size() - 4)) >= 0) ++subordinates_sharing;
  EXPECT_GT(subordinates_sharing, 400) << "NOS ids that name a reference and its subordinate record";
  EXPECT_EQ(c.find_id("TCD/8443970"), boston.index) << "letter case free";
  EXPECT_EQ(c.find_id("tcd/0000000"), -1);
}

TEST(StationIdentity, RepeatsWithinAFileAreNumberedAndRecordsWithoutAnIdGoByTheirName) {
  std::vector<catalog::Record> records(4);
  records[0].station_id = records[1].station_id = "8443970";
  records[2].name = "Pointe-à-Pitre, Guadeloupe";
  records[3].station_id = "8443970";
  records[3].subordinate = true;
  for (size_t i = 0; i < records.size(); ++i) records[i].index = records[i].file_record = static_cast<int>(i);
  records.push_back(records[0]);
  records.back().file = 1;  // the same id in another file keeps its own id
  records.back().index = 4;
  const catalog::Catalog c = catalog::Catalog::from_parts({"a.tcd", "b.tcd"}, {{}, {}}, records);
  std::vector<std::string> ids;
  for (const catalog::Record& r : c.records()) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"tcd/8443970", "tcd/8443970-2", "tcd/pointe-pitre-guadeloupe",
                                           "tcd/8443970-sub", "tcd/8443970"}));
  EXPECT_EQ(catalog::file_station_id("/some/where/BOSTON.TD4"), "boston");
  EXPECT_TRUE(catalog::is_record_id("ticon/brest-822-fra-uhslc_fd"));
  EXPECT_FALSE(catalog::is_record_id("boston"));
  EXPECT_EQ(catalog::event_uid("tcd/8443970", "high", 1798800719.6), "tcd/8443970/high/20270101T1052Z@korvel");
}

class WorldIdentityTest : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DEBIAN_FILE();
    if (!fs::exists(kWorld)) GTEST_SKIP() << "needs " << kWorld;
  }
  TempFolder folder;
  std::string run(const std::string& args, const std::string& env = "") {
    const catalog_tests::Run r = catalog_tests::run_korvel(args, folder.path(), env);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
    return r.out;
  }
};

TEST_F(WorldIdentityTest, BrestHasOneIdWithAndWithoutTheTcdFile) {
  const std::string world_only = " --catalog '" + kWorld.string() + "'";
  for (const std::string& catalogue : {std::string(), world_only}) {
    const nlohmann::json near = nlohmann::json::parse(run("--near 48.38,-4.49 --count 1 --format json" + catalogue));
    EXPECT_EQ(near[0]["id"], "ticon/brest-822-fra-uhslc_fd") << catalogue;
    const nlohmann::json report = nlohmann::json::parse(
        run("'#ticon/brest-822-fra-uhslc_fd' --highs-lows --from 2027-07-01 --to 2027-07-01 --format json" + catalogue));
    EXPECT_EQ(report[0]["station"]["id"], "ticon/brest-822-fra-uhslc_fd") << catalogue;
    EXPECT_EQ(report[0]["station"]["key"], "#ticon/brest-822-fra-uhslc_fd") << catalogue;
  }
  // Boston's TCD record has an id of its own namespace; the world record
  // it shadows keeps its world id.
  const nlohmann::json boston = nlohmann::json::parse(
      run("'Boston, Boston Harbor, Massachusetts' --highs-lows --from 2027-07-01 --to 2027-07-01 --format json"));
  EXPECT_EQ(boston[0]["station"]["id"], "tcd/8443970");
  const nlohmann::json shadowed = nlohmann::json::parse(
      run("'#noaa/8443970' --highs-lows --from 2027-07-01 --to 2027-07-01 --format json"));
  EXPECT_EQ(shadowed[0]["station"]["id"], "noaa/8443970");
}

TEST_F(WorldIdentityTest, UidsAreUniqueAcrossTwoStationsOfOneNameAndTheSameInEveryZone) {
  const std::string range = " --events --from 2027-07-01 --to 2027-07-03 --format ics";
  const std::vector<std::string> act = uids_of(run("'#noaa/ACT3956'" + range));
  const std::vector<std::string> n01 = uids_of(run("'#noaa/n01010'" + range));
  const std::vector<std::string> act_utc = uids_of(run("'#noaa/ACT3956' --utc" + range));
  ASSERT_GT(act.size(), 5u);
  ASSERT_GT(n01.size(), 5u);
  // The events both ranges hold (the station's days are 4 hours after
  // UTC's in July) have the same UIDs: they do not depend on the zone.
  const auto shared_window = [](const std::vector<std::string>& uids) {
    std::set<std::string> in;
    for (const std::string& uid : uids) {
      const std::string when = uid.substr(uid.rfind('/') + 1, 14);
      if (when >= "20270701T0400Z" && when < "20270704T0000Z") in.insert(uid);
    }
    return in;
  };
  EXPECT_GT(shared_window(act).size(), 30u);
  EXPECT_EQ(shared_window(act), shared_window(act_utc));
  std::set<std::string> all(act.begin(), act.end());
  EXPECT_EQ(all.size(), act.size()) << "a UID twice at one station";
  for (const std::string& uid : n01) EXPECT_TRUE(all.insert(uid).second) << "shared by both Bergen Points: " << uid;
  EXPECT_TRUE(act[0].starts_with("noaa/ACT3956/")) << act[0];
}

}  // namespace
