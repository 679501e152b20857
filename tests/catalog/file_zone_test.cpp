// The zone of a station file: its comments line's, the list beside the
// files, and for a file without the zone field (DEFAULT.TD4 as menu G
// writes it) the named file's zone or the standard time of its longitude.
#include "catalog/file_zone.h"

#include <gtest/gtest.h>

#include "catalog/record_station.h"

namespace {

Station station(const std::string& name_line, double tzone, const std::string& comments = "") {
  Station st;
  st.STANAME = name_line;
  st.TZONE = tzone;
  st.STACMNT = comments;
  return st;
}

const std::string kBoston = "BOSTON, BOSTON HARBOR, MASSACHUSETTS---- 42\xF8" "21.2'N 071\xF8" "03.0'W--(BOSTON.TD4  )";

TEST(ZoneList, FileNamesInCapitalsCommentsSkippedUnknownZonesLeftOut) {
  const auto zones = catalog::parse_zone_list(
      "# the bundled stations\r\nboston.td4  America/New_York\r\n\nKWAJALEN.TD4\tPacific/Kwajalein # east\n"
      "MARS.TD4 Olympus/Mons\nTWO.TD4 America/Chicago extra\nLONE.TD4\n");
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones.at("BOSTON.TD4"), "America/New_York");
  EXPECT_EQ(zones.at("KWAJALEN.TD4"), "Pacific/Kwajalein");
}

TEST(FileZone, EachSourceInItsOrder) {
  catalog::FileContext listed;
  listed.listed_zone = "America/New_York";
  catalog::FileContext bare;  // no list, the zone field given

  // With the zone field: the comments line's zone, then the list's, else
  // the field's standard time.
  catalog::FileZone z = catalog::file_zone(station(kBoston, 5, "TZ=AMERICA/CHICAGO; X"), listed);
  EXPECT_EQ(z.time_zone, "America/Chicago");
  EXPECT_EQ(z.source, catalog::ZoneSource::Comments);
  z = catalog::file_zone(station(kBoston, 5), listed);
  EXPECT_EQ(z.time_zone, "America/New_York");
  EXPECT_EQ(z.source, catalog::ZoneSource::List);
  EXPECT_EQ(z.hours_west, 5);
  z = catalog::file_zone(station(kBoston, 5), bare);
  EXPECT_EQ(z.time_zone, "");
  EXPECT_EQ(z.source, catalog::ZoneSource::Field);

  // Without the field (read as 0): the named file's zone when its name
  // line is the same.
  catalog::FileContext no_field;
  no_field.zone_field = false;
  no_field.named = station(kBoston, 5);
  no_field.named_file = "BOSTON.TD4";
  no_field.named_zone = catalog::file_zone(*no_field.named, listed);
  z = catalog::file_zone(station(kBoston, 0), no_field);
  EXPECT_EQ(z.time_zone, "America/New_York");
  EXPECT_EQ(z.hours_west, 5);
  EXPECT_EQ(z.source, catalog::ZoneSource::NamedFile);
  EXPECT_EQ(catalog::zone_source_words(z), "zone of BOSTON.TD4 by its name line");

  // Another name line: the named file says nothing of it; the longitude's
  // standard time (71 W: 5 hours), never UTC.
  std::string other = kBoston;
  other.replace(0, 6, "BOSTOX");
  z = catalog::file_zone(station(other, 0), no_field);
  EXPECT_EQ(z.time_zone, "");
  EXPECT_EQ(z.hours_west, 5);
  EXPECT_EQ(z.source, catalog::ZoneSource::Longitude);
  EXPECT_EQ(catalog::zone_source_words(z), "standard time of its longitude");

  // Kwajalein by its longitude: 168 E is 11 hours east, an hour from its
  // legal zone.
  const std::string kwajalein = "KWAJALEIN, MARSHALL ISLANDS------------- 08\xF8" "44.0'N 167\xF8" "44.0'E--(KWAJALEN.TD4)";
  catalog::FileContext none;
  none.zone_field = false;
  z = catalog::file_zone(station(kwajalein, 0), none);
  EXPECT_EQ(z.hours_west, -11);
  // A zone recorded in the comments of a file without the field: its zone,
  // the epochs at its standard time.
  z = catalog::file_zone(station(kwajalein, 0, "TZ=Pacific/Kwajalein; KWAJALEIN"), none);
  EXPECT_EQ(z.time_zone, "Pacific/Kwajalein");
  EXPECT_EQ(z.hours_west, -12);
}

TEST(FileZone, DetailsSayWhereTheZoneComesFrom) {
  catalog::FileContext no_field;
  no_field.zone_field = false;
  const catalog::StationDetails d = catalog::file_details(station(kBoston, 0), "BOSTON", no_field);
  EXPECT_EQ(d.zone_source, "longitude");
  ASSERT_TRUE(d.standard_hours.has_value());
  EXPECT_EQ(*d.standard_hours, 5);
  const catalog::StationDetails given = catalog::file_details(station(kBoston, 5), "BOSTON");
  EXPECT_EQ(given.zone_source, "zone field");
  EXPECT_FALSE(given.standard_hours.has_value());
}

}  // namespace
