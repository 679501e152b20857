// The conversion rules on synthetic records: which constituents are taken
// and under which name, the speed check, the phase referred to the file's
// zone, units and kind, and the values a station file cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "catalog/station_import.h"

namespace {

// 1 January 2027.
const std::chrono::sys_seconds kJanuary2027{std::chrono::seconds(1798761600)};

// Published speeds, degrees per hour.
constexpr double kM2 = 28.9841042;
constexpr double kPHI1 = 15.1232059;
constexpr double kKJ2 = 30.6265120;
constexpr double kLDA2 = 29.4556253;
constexpr double kOQ2Horn = 27.3416965;  // O1 + Q1
constexpr double kOQ2Other = 27.3509801;

// A catalogue of one reference record with these constituents (name, speed,
// amplitude, stored epoch), in this order.
struct Given {
  const char* name;
  double speed;
  double amplitude;
  double epoch;
};

struct Synthetic {
  catalog::Catalog catalog;
  const catalog::Record& record() const { return catalog.record(0); }
};

Synthetic synthetic(const std::vector<Given>& given, const std::string& units = "feet",
                    const std::string& zone = "America/New_York", int zone_offset = 0, double z0 = 1.5) {
  std::vector<catalog::Constituent> table;
  catalog::Record r;
  r.name = "Test Harbor, Nowhere";
  r.latitude = 41.5;
  r.longitude = -70.25;
  r.has_position = true;
  r.level_units = units;
  r.kind = units == "knots"     ? catalog::Kind::Current
           : units == "knots^2" ? catalog::Kind::HydraulicCurrent
           : units == "furlongs" ? catalog::Kind::Unknown
                                 : catalog::Kind::Tide;
  r.time_zone = zone;
  r.zone_offset = zone_offset;
  r.datum_offset = z0;
  r.flood_direction = 45;
  r.ebb_direction = 361;
  for (const Given& g : given) {
    r.constants.push_back({static_cast<int>(table.size()), g.amplitude, g.epoch});
    table.push_back({g.name, g.speed});
  }
  return {catalog::Catalog::from_parts({"test.tcd"}, {table}, {r})};
}

catalog::Conversion convert(const Synthetic& s, bool metric = false) {
  catalog::ImportOptions o;
  o.metric = metric;
  o.when = kJanuary2027;
  return catalog::convert(s.catalog, s.record(), o);
}

int number_of(const char* name) { return sf::constituent_number(name); }

// The reason a constituent was dropped, or "" when it was not.
std::string dropped_reason(const catalog::Conversion& c, const std::string& name) {
  for (const auto& d : c.dropped)
    if (d.name == name) return d.reason;
  return "";
}

TEST(ConversionRules, SynonymsMapToTheTableByNameAndSpeed) {
  struct Case {
    Given given;
    const char* table_name;
    double epoch_added;
  };
  const Case cases[] = {
      {{"LAM2", kLDA2, 0.1, 10}, "LDA2", 0},        {{"LAMBDA2", kLDA2, 0.1, 10}, "LDA2", 0},
      {{"SIGMA1", 12.9271398, 0.1, 10}, "SIG1", 0}, {{"RHO", 13.4715145, 0.1, 10}, "RHO1", 0},
      {{"THETA1", 15.5125897, 0.1, 10}, "THE1", 0}, {{"KJ2-IHO", kKJ2, 0.1, 10}, "ETA2", 180},
      {{"KJ2", kKJ2, 0.1, 10}, "KJ2", 180},         {{"OQ2-HORN", kOQ2Horn, 0.1, 10}, "OQ2", 0},
      // Names in other letter cases; NOAA's compounds beyond the 64, by
      // their own names (KP1 = K2 - P1 and TK1 = T2 - K1, with the node
      // factors of K2 and K1, are no longer taken for PHI1 and PI1) or
      // other spellings.
      {{"Mf", 1.0980331, 0.1, 10}, "MF", 0},        {{"nu2", 28.5125831, 0.1, 10}, "NU2", 0},
      {{"KP1", kPHI1, 0.1, 10}, "KP1", 0},          {{"TK1", 14.9178647, 0.1, 10}, "TK1", 0},
      {{"2MLNS6", 85.9364169, 0.1, 10}, "2MNLS6", 0}, {{"M2KS2", 29.1483788, 0.1, 10}, "M2(KS)2", 0},
  };
  for (const Case& c : cases) {
    // Time zone 0, meridian 0: the epoch is the stored one plus the angle added.
    const catalog::Conversion conv = convert(synthetic({c.given}, "feet", "Etc/UTC"));
    const int k = sf::any_constituent_number(c.table_name);
    ASSERT_NE(k, 0) << c.table_name;
    std::vector<int16_t> listed = conv.station.CLIST;
    listed.insert(listed.end(), conv.station.EXTRA.begin(), conv.station.EXTRA.end());
    ASSERT_EQ(listed, std::vector<int16_t>{static_cast<int16_t>(k)}) << c.given.name;
    EXPECT_EQ(conv.station.CLIST.empty(), k > sf::kConstituents) << c.given.name << ": beyond the 64 in EXTRA";
    EXPECT_DOUBLE_EQ(conv.station.AMP[k], 0.1) << c.given.name;
    EXPECT_NEAR(conv.station.EPOCH[k], 10 + c.epoch_added, 1e-9) << c.given.name;
    EXPECT_TRUE(conv.dropped.empty()) << c.given.name;
  }
}

TEST(ConversionRules, ExactNameWinsOverASynonymAndTheFirstSynonymOverLaterOnes) {
  const catalog::Conversion conv = convert(synthetic(
      {{"SIGMA1", 12.9271398, 0.3, 1}, {"SIG1", 12.9271398, 0.2, 2}, {"LAM2", kLDA2, 0.4, 3}, {"LAMBDA2", kLDA2, 0.5, 4}},
      "feet", "Etc/UTC"));
  EXPECT_DOUBLE_EQ(conv.station.AMP[number_of("SIG1")], 0.2);
  EXPECT_DOUBLE_EQ(conv.station.AMP[number_of("LDA2")], 0.4);
  EXPECT_EQ(dropped_reason(conv, "SIGMA1"), "same constituent as SIG1, which is kept");
  EXPECT_EQ(dropped_reason(conv, "LAMBDA2"), "same constituent as LAM2, which is kept");
  EXPECT_EQ(conv.kept, 2);
  EXPECT_EQ(conv.total, 4);
}

TEST(ConversionRules, ASpeedThatDiffersFromTheTablesIsDroppedNeverWritten) {
  const catalog::Conversion conv = convert(synthetic({{"OQ2", kOQ2Other, 0.3, 1},
                                                      {"M2", kM2 + 2e-6, 1.0, 2},
                                                      {"S2", 30.0000005, 0.5, 3},
                                                      {"2MN2", 29.5284789, 0.05, 4}},
                                                     "feet", "Etc/UTC"));
  EXPECT_EQ(conv.station.CLIST, std::vector<int16_t>{static_cast<int16_t>(number_of("S2"))})
      << "S2 is within 1e-6 deg/h";
  EXPECT_NE(dropped_reason(conv, "OQ2").find("speed 27.3509801"), std::string::npos);
  EXPECT_NE(dropped_reason(conv, "M2").find("the table's M2 28.9841042"), std::string::npos);
  EXPECT_EQ(dropped_reason(conv, "2MN2"), "not in the constituent table");
  ASSERT_EQ(conv.dropped.size(), 3u);
  EXPECT_EQ(conv.dropped[0].name, "M2") << "largest first";
  EXPECT_NE(conv.station.STACMNT.find("1 OF 4 CONSTITUENTS KEPT; 3 DROPPED, LARGEST M2 1.00 FT"), std::string::npos)
      << conv.station.STACMNT;
}

TEST(ConversionRules, EpochIsReferredFromTheStoredMeridianToTheFilesZone) {
  struct Case {
    int zone_offset;  // hours * 100 + minutes east
    const char* zone;
    double hours;  // kappa' = stored + a * hours
  };
  const Case cases[] = {
      {-800, "America/Los_Angeles", 0},  // the stored meridian is the zone's
      {-800, "America/New_York", 3},     // G = stored + 8a, kappa' = G - 5a
      {0, "America/New_York", -5},
      {0, "Pacific/Kwajalein", 12},
      {-530, "Etc/UTC", 5.5},
  };
  for (const Case& c : cases) {
    const catalog::Conversion conv = convert(synthetic({{"M2", kM2, 1.0, 100}}, "knots", c.zone, c.zone_offset));
    double expected = std::fmod(100 + kM2 * c.hours, 360);
    if (expected < 0) expected += 360;
    EXPECT_NEAR(conv.station.EPOCH[number_of("M2")], expected, 1e-5) << c.zone << " " << c.zone_offset;
  }
}

TEST(ConversionRules, UnitsGiveTheKindUnitsWordAndDirections) {
  struct Case {
    const char* units;
    bool metric;
    const char* word;
    int kind;
    double scale;
    double azflood, azebb;
    const char* extension;
  };
  const Case cases[] = {{"feet", false, "ENGLISH", 0, 1, 0, 0, ".TD4"},
                        {"feet", true, "METRIC", 0, 0.3048, 0, 0, ".TD4"},
                        {"meters", false, "METRIC", 0, 1, 0, 0, ".TD4"},
                        {"meters", true, "METRIC", 0, 1, 0, 0, ".TD4"},
                        {"knots", false, "ENGLISH", 1, 1, 45, 0, ".CR4"},
                        {"knots^2", false, "ENGLISH", 2, 1, 45, 0, ".CR4"}};
  for (const Case& c : cases) {
    const catalog::Conversion conv = convert(synthetic({{"M2", kM2, 2.0, 100}}, c.units), c.metric);
    EXPECT_EQ(conv.station.UNITS, c.word) << c.units;
    EXPECT_EQ(conv.station.KTIDTYP, c.kind) << c.units;
    EXPECT_DOUBLE_EQ(conv.station.AMP[number_of("M2")], 2.0 * c.scale) << c.units;
    EXPECT_DOUBLE_EQ(conv.station.Z0, 1.5 * c.scale) << c.units;
    EXPECT_EQ(conv.station.AZFLOOD, c.azflood) << c.units;
    EXPECT_EQ(conv.station.AZEBB, c.azebb) << c.units << ": 361 is no direction";
    EXPECT_EQ(conv.file_name, "TESTHARB" + std::string(c.extension)) << c.units;
  }
  EXPECT_THROW(convert(synthetic({{"M2", kM2, 2.0, 100}}, "knots"), true), catalog::ImportError);
  EXPECT_THROW(convert(synthetic({{"M2", kM2, 2.0, 100}}, "furlongs")), catalog::ImportError);
}

TEST(ConversionRules, ValuesBeyondTheStationFilesFieldsAreRefusedOrDropped) {
  // Amplitude and Z0 fields hold -9.9999 to 99.9999.
  EXPECT_THROW(convert(synthetic({{"M2", kM2, 100.5, 1}})), catalog::ImportError);
  EXPECT_THROW(convert(synthetic({{"M2", kM2, 1, 1}}, "feet", "America/New_York", 0, -10.5)), catalog::ImportError);
  EXPECT_NO_THROW(convert(synthetic({{"M2", kM2, 99.9, 1}}, "feet", "America/New_York", 0, -9.5)));
  // 0.0001 ft is 0.00003 m: 0.0000 in the file.
  const catalog::Conversion conv = convert(synthetic({{"M2", kM2, 1, 1}, {"S2", 30, 0.0001, 1}}), true);
  EXPECT_EQ(conv.station.CLIST.size(), 1u);
  EXPECT_EQ(dropped_reason(conv, "S2"), "amplitude rounds to 0 in the station file");
  // A record with nothing the table knows makes no station.
  EXPECT_THROW(convert(synthetic({{"2MN2", 29.5284789, 1, 1}})), catalog::ImportError);
}

TEST(ConversionRules, ZoneMissingFromTheSystemsDatabaseFallsBackToTheNominalZone) {
  const catalog::Conversion conv = convert(synthetic({{"M2", kM2, 1, 1}}, "feet", "Atlantis/Capital"));
  EXPECT_EQ(conv.station.TZONE, 5) << "70 deg 15 min W";
  ASSERT_EQ(conv.remarks.size(), 1u);
  EXPECT_NE(conv.remarks[0].find("Atlantis/Capital"), std::string::npos);
}

TEST(ConversionRules, EpochIsReducedToWhatShowsBelow360) {
  const catalog::Conversion conv = convert(synthetic({{"M2", kM2, 1, 359.998}, {"S2", 30, 1, 725.5}}, "feet", "Etc/UTC"));
  EXPECT_EQ(conv.station.EPOCH[number_of("M2")], 0);
  EXPECT_NEAR(conv.station.EPOCH[number_of("S2")], 5.5, 1e-9);
  const std::string text = catalog::station_file_content(conv.station);
  EXPECT_NE(text.find("M2        1.0000   0.00\r\n"), std::string::npos) << text;
}

TEST(ConversionRules, ValuesThatAreNotFiniteNumbersNeverReachTheFile) {
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  // A speed that is not a number cannot agree with the table's: dropped.
  const catalog::Conversion conv = convert(synthetic({{"M2", nan, 1.0, 10}, {"S2", 30, 0.5, 20}}));
  EXPECT_EQ(conv.station.CLIST, std::vector<int16_t>{static_cast<int16_t>(number_of("S2"))});
  EXPECT_NE(dropped_reason(conv, "M2").find("speed"), std::string::npos);
  // An amplitude or an epoch that is not a finite number refuses the record,
  // as an amplitude too large for the file does.
  const std::vector<std::vector<Given>> refused = {
      {{"M2", kM2, nan, 10}},  {{"M2", kM2, inf, 10}},  {{"M2", kM2, 1.0, nan}},
      {{"M2", kM2, 1.0, inf}}, {{"M2", kM2, 1.0, -inf}},
  };
  for (const auto& given : refused) {
    try {
      (void)convert(synthetic(given));
      ADD_FAILURE() << "converted amplitude " << given[0].amplitude << ", epoch " << given[0].epoch;
    } catch (const catalog::ImportError& e) {
      EXPECT_EQ(e.reason, catalog::ImportError::Reason::Unconvertible);
      EXPECT_NE(std::string(e.what()).find("not a finite number"), std::string::npos) << e.what();
    }
  }
}

TEST(BaseNames, MadeFromTheNameUpToItsFirstComma) {
  const std::pair<const char*, const char*> cases[] = {
      {"Boston, Boston Harbor, Massachusetts", "BOSTON"},
      {"Anchorage, Knik Arm, Cook Inlet, Alaska", "ANCHORAG"},
      {"Hell Gate (off Mill Rock), New York Current", "HELLGATE"},
      {"Bahía Salinas, Puerto Rico", "BAHIASAL"},
      {"Rincon Point, Pier 22½, San Francisco Bay, California", "RINCONPO"},
      {", Somewhere 12", "SOMEWHER"},
      {"----", "STATION"},
  };
  for (const auto& [name, base] : cases) EXPECT_EQ(catalog::base_name_for(name), base) << name;
  for (const char* good : {"BOSTON", "A", "12345678", "MY-ST_1"}) EXPECT_TRUE(catalog::usable_base_name(good)) << good;
  for (const char* bad : {"", "123456789", "A B", "A/B", "A\\B", "A:B", "A*", "A?", "\"A", ".", ".."})
    EXPECT_FALSE(catalog::usable_base_name(bad)) << bad;
}

}  // namespace
