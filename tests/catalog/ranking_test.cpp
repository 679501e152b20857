// The order of a name search's results, the names offered for a misspelt
// one, and the places (region and country) from Debian's iso-codes tables.
#include <gtest/gtest.h>

#include "catalog/places.h"
#include "catalog/ranking.h"
#include "catalog/search.h"
#include "catalog/text.h"

namespace {

using catalog::NameFit;

TEST(NameFit, WholeNameThenStartThenWordStartsThenInside) {
  struct Case {
    const char* name;
    const char* words;
    NameFit fit;
  };
  const std::vector<Case> cases = {
      {"Cape Town", "cape town", NameFit::Whole},
      {"Boston, Boston Harbor, Massachusetts", "BOSTON", NameFit::Whole},  // the first part before a comma
      {"Brest", "brest", NameFit::Whole},
      {"Bahía Salinas", "bahia salinas", NameFit::Whole},                  // accents folded
      {"Sydney Fort Denison", "sydney", NameFit::Starts},
      {"Sydney Fort Denison", "sydney fo", NameFit::Starts},                // the last word a prefix
      {"Boston Light, Boston Harbor, Massachusetts", "boston", NameFit::Starts},
      {"North Sydney", "sydney", NameFit::WordStarts},
      {"Sydney Fort Denison", "fort sydney", NameFit::WordStarts},         // words out of order
      {"Provincetown, Cape Cod, Massachusetts", "cape town", NameFit::Inside},
      {"East Boston", "ast", NameFit::Inside},
  };
  for (const Case& c : cases) EXPECT_EQ(catalog::name_fit(c.name, c.words), c.fit) << c.name << " / " << c.words;
}

catalog::Record record(int index, std::string name, catalog::Kind kind, bool subordinate, std::string source) {
  catalog::Record r;
  r.index = index;
  r.name = std::move(name);
  r.search_key = catalog::fold_for_search(r.name);
  r.kind = kind;
  r.subordinate = subordinate;
  r.source_key = std::move(source);
  return r;
}

TEST(Ranking, AmongEqualFitsTidesReferencesAndSourcesFirst) {
  using catalog::Kind;
  const catalog::Catalog c = catalog::Catalog::from_parts(
      {"x"}, {{}},
      {record(0, "Provincetown, Cape Cod", Kind::Tide, false, "tcd"),
       record(1, "Cape Town current", Kind::Current, false, "noaa"),
       record(2, "Cape Town", Kind::Current, false, "noaa"),
       record(3, "Cape Town", Kind::Tide, true, "tcd"),
       record(4, "Cape Town", Kind::Tide, false, "ticon"),
       record(5, "Cape Town", Kind::Tide, false, "tcd"),
       record(6, "Cape Town", Kind::Tide, false, "file"),
       record(7, "Old Cape Town", Kind::Tide, false, "file")});
  const std::vector<int> found = catalog::find_by_name(c, "cape town");
  ASSERT_EQ(found.size(), 8u);  // the search's set; the ranking only orders it
  EXPECT_EQ(catalog::rank_by_name(c, found, "cape town"), (std::vector<int>{6, 5, 4, 3, 2, 1, 7, 0}));
  // Equal in every way: as the search gave them.
  EXPECT_EQ(catalog::rank_by_name(c, std::vector<int>{7, 0}, "zzz"), (std::vector<int>{7, 0}));
}

TEST(Ranking, AMisspeltNameIsOfferedItsNearestNames) {
  using catalog::Kind;
  const catalog::Catalog c = catalog::Catalog::from_parts(
      {"x"}, {{}},
      {record(0, "Brest", Kind::Tide, false, "ticon"), record(1, "BREST", Kind::Tide, false, "file"),
       record(2, "Boston, Boston Harbor, Massachusetts", Kind::Tide, false, "tcd"),
       record(3, "Boat Harbor", Kind::Tide, false, "tcd"), record(4, "Basin", Kind::Tide, false, "tcd"),
       record(5, "Bristol", Kind::Tide, false, "tcd"),
       record(6, "The Battery, New York Harbor, New York", Kind::Tide, false, "tcd"),
       record(7, "NEW ROCHELLE, NEW YORK", Kind::Tide, false, "file"),
       record(8, "Cape Town", Kind::Tide, false, "ticon"),
       record(9, "Provincetown, Cape Cod, Massachusetts", Kind::Tide, false, "tcd"),
       record(10, "Port Elizabeth, New Jersey", Kind::Tide, false, "tcd"),
       record(11, "Newport, Rhode Island", Kind::Tide, false, "tcd")});
  struct Case {
    const char* words;
    std::vector<std::string> offered;
  };
  const std::vector<Case> cases = {
      {"brst", {"Brest"}},                    // mixed case where a name has it
      {"bostn", {"Boston"}},                  // not Boat, two letters away
      {"BRISTLO", {"Bristol"}},               // two letters swapped
      {"new yrok", {"New York"}},             // words inside a name's parts, not across a comma ("York, New")
      {"cape twon", {"Cape Town"}},           // not Provincetown, Cape Cod
      {"port elisabeth", {"Port Elizabeth"}},
      {"yrok", {"York"}},                     // one word of a name
      {"zzyzx", {}},
      {"brest", {}},                          // found as it is: nothing to offer
      {"new york", {}},
      {"  ", {}},
  };
  for (const Case& k : cases) EXPECT_EQ(catalog::nearest_names(c, k.words), k.offered) << k.words;
}

TEST(Places, RegionsAndCountriesByNameFromIsoCodes) {
  const catalog::PlaceNames& names = catalog::place_names();
  EXPECT_EQ(names.country("FR"), "France");
  EXPECT_EQ(names.country("KR"), "South Korea");  // the common name
  EXPECT_EQ(names.country("XX"), "");
  catalog::Record world;
  world.name = "Mayport";
  world.country_code = "US";
  world.region = "FL";  // a subdivision's code, spelt out
  EXPECT_EQ(names.of(world).text(), "Florida, United States");
  world.country_code = "FR";
  world.region = "Brittany";  // a name, kept
  EXPECT_EQ(names.of(world).text(), "Brittany, France");
  world.region.clear();
  EXPECT_EQ(names.of(world).text(), "France");
  // A TCD record's name ends in its state or province.
  catalog::Record tcd;
  tcd.name = "Boston, Boston Harbor, Massachusetts";
  EXPECT_EQ(names.of(tcd).text(), "Massachusetts, United States");
  tcd.name = "Ebon (Boston) Atoll, Marshall Islands";  // or in a country
  EXPECT_EQ(names.of(tcd).text(), "Marshall Islands");
  EXPECT_EQ(names.of_name("Hell Gate (off Mill Rock), New York Current").text(), "New York, United States");
  EXPECT_EQ(names.of_name("Nanaimo, British Columbia").text(), "British Columbia, Canada");
  EXPECT_EQ(names.of_name("Port Aransas, Texas Current (14d)").text(), "Texas, United States");  // a current's depth
  EXPECT_EQ(names.of_name("Cameron, Louisiana (2) (sub)").text(), "Louisiana, United States");
  EXPECT_EQ(names.of_name("Boston Light").text(), "");
  // Without the tables, no names and no places.
  const catalog::PlaceNames none("/no/such/folder");
  EXPECT_EQ(none.country("FR"), "");
  EXPECT_EQ(none.of(world).text(), "");
}

}  // namespace
