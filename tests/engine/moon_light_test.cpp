// The moon's lit fraction and phase against PyEphem's (python3-ephem's
// Moon().moon_phase, computed from its own lunar theory) at a few instants
// across a month.
#include <gtest/gtest.h>

#include <string>

#include "engine/moon_light.h"

namespace {

TEST(MoonLight, LitFractionAndPhaseAsPyEphemGivesThem) {
  struct Case {
    const char* when;  // UT
    double jd;
    double illuminated;  // PyEphem 4.1.4
    const char* phase;
  };
  const Case cases[] = {
      {"2027-01-01 12:00", 2461407.0, 0.32997, "waning crescent"},
      {"2027-01-08 00:00", 2461413.5, 0.00079, "new moon"},
      {"2027-01-15 06:00", 2461420.75, 0.43801, "waxing crescent"},
      {"2027-01-22 18:00", 2461428.25, 0.99894, "full moon"},
      {"2027-03-10 03:30", 2461474.6458333, 0.03351, "waxing crescent"},
  };
  for (const Case& c : cases) {
    const sky::MoonLight light = sky::moon_light(c.jd);
    EXPECT_NEAR(light.illuminated, c.illuminated, 0.003) << c.when;
    EXPECT_EQ(std::string(sky::moon_phase_name(light)), c.phase) << c.when << ", age " << light.age_degrees;
  }
  // Waxing from new to full, waning after.
  EXPECT_TRUE(sky::moon_light(2461420.75).waxing());
  EXPECT_FALSE(sky::moon_light(2461407.0).waxing());
}

}  // namespace
