// The datums computed from the constants over 1983-2001 against those NOAA
// publishes from its observations, at the NOAA stations of the world
// catalogue: the figures over every station, and a dozen stations of
// different regimes held within what was measured at each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/record_station.h"
#include "engine/datums.h"

namespace {

namespace fs = std::filesystem;
using datums::Name;

const fs::path kWorld = KORVEL_WORLD_DATABASE;
constexpr Name kCompared[] = {Name::MHHW, Name::MHW, Name::MTL, Name::MLW, Name::MLLW};

const catalog::Catalog& world() {
  static const catalog::Catalog c = catalog::Catalog::load({kWorld});
  return c;
}

std::optional<double> published(const catalog::Record& r, Name name) {
  for (const catalog::Datum& d : r.datums)
    if (d.name == datums::kNames[static_cast<size_t>(name)]) return d.height;
  return std::nullopt;
}

// The NOAA reference tide stations with all five datums published.
std::vector<const catalog::Record*> noaa_stations() {
  std::vector<const catalog::Record*> out;
  for (const catalog::Record& r : world().records()) {
    if (r.source_key != "noaa" || r.subordinate || r.kind != catalog::Kind::Tide) continue;
    if (std::all_of(std::begin(kCompared), std::end(kCompared), [&](Name n) { return published(r, n).has_value(); }))
      out.push_back(&r);
  }
  return out;
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

class PublishedDatums : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kWorld)) GTEST_SKIP() << "needs " << kWorld << " (the build makes it)";
  }
};

TEST_F(PublishedDatums, EveryNoaaStationsComputedDatumsNearItsPublishedOnes) {
  const std::vector<const catalog::Record*> records = noaa_stations();
  ASSERT_GT(records.size(), 500u);
  std::vector<Station> stations;
  for (const catalog::Record* r : records) stations.push_back(catalog::record_station(world(), *r).station);
  const std::vector<std::optional<datums::TidalDatums>> computed =
      datums::datums_of_stations(stations, datums::kNationalEpoch, 6);
  std::map<Name, std::vector<double>> differences, absolute;
  size_t missing = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (!computed[i]) {
      ++missing;
      continue;
    }
    for (Name n : kCompared) {
      const double d = (*computed[i])[n] - *published(*records[i], n);
      // The catalogue's heights are metres.
      differences[n].push_back(d);
      absolute[n].push_back(std::fabs(d));
    }
    if (std::getenv("KORVEL_DATUMS_EVERY_STATION")) {
      std::printf("%s", records[i]->world_id.c_str());
      for (Name n : kCompared) std::printf(" %+.3f", (*computed[i])[n] - *published(*records[i], n));
      std::printf("  %s\n", records[i]->name.c_str());
    }
  }
  EXPECT_EQ(missing, 0u);
  std::printf("%zu NOAA stations, computed minus published over 1983-2001 (m):\n", records.size() - missing);
  for (Name n : kCompared) {
    const double median = quantile(differences[n], 0.5), abs_median = quantile(absolute[n], 0.5),
                 abs_p95 = quantile(absolute[n], 0.95);
    std::printf("  %-5s median %+.4f, |difference| median %.4f, 95th percentile %.4f\n",
                std::string(datums::kNames[static_cast<size_t>(n)]).c_str(), median, abs_median, abs_p95);
  }
  // What was measured (1232 stations): the 95th percentiles of the
  // differences 6.2, 5.9, 2.8, 7.8 and 9.3 cm. The observed lows lie lower
  // than the predicted ones (the weather's scatter deepens the lower low of
  // each day), the highs higher.
  const std::map<Name, double> p95_bound = {
      {Name::MHHW, 0.07}, {Name::MHW, 0.065}, {Name::MTL, 0.03}, {Name::MLW, 0.085}, {Name::MLLW, 0.10}};
  for (Name n : kCompared) EXPECT_LE(quantile(absolute[n], 0.95), p95_bound.at(n)) << datums::kNames[static_cast<size_t>(n)];
  EXPECT_LT(quantile(differences[Name::MHHW], 0.5), 0);
  EXPECT_GT(quantile(differences[Name::MLLW], 0.5), 0);
}

// A dozen stations of different regimes, each difference within what was
// measured there (the largest of the five, rounded up, and half a
// centimetre more).
TEST_F(PublishedDatums, ADozenRegimesWithinWhatWasMeasured) {
  const struct {
    const char* id;
    const char* regime;
    double bound;  // metres
  } kStations[] = {
      {"noaa/1612340", "Honolulu: small mixed", 0.010},
      {"noaa/1820000", "Kwajalein: tropical semidiurnal", 0.030},
      {"noaa/8410140", "Eastport: large semidiurnal", 0.060},
      {"noaa/8443970", "Boston: semidiurnal", 0.040},
      {"noaa/8518750", "The Battery: semidiurnal", 0.030},
      {"noaa/8575512", "Annapolis: small estuarine", 0.040},
      {"noaa/8665530", "Charleston: semidiurnal", 0.025},
      {"noaa/8724580", "Key West: mixed", 0.010},
      {"noaa/8729840", "Pensacola: diurnal", 0.035},
      {"noaa/8771450", "Galveston: mixed, mainly diurnal", 0.030},
      {"noaa/9414290", "San Francisco: mixed", 0.030},
      {"noaa/9447130", "Seattle: mixed, large inequality", 0.055},
      {"noaa/9452210", "Juneau: large mixed", 0.010},
      {"noaa/9455920", "Anchorage: very large, shallow water", 0.140},
  };
  for (const auto& s : kStations) {
    SCOPED_TRACE(s.regime);
    const catalog::Record* record = nullptr;
    for (const catalog::Record& r : world().records())
      if (r.world_id == s.id) record = &r;
    ASSERT_NE(record, nullptr) << s.id;
    const datums::TidalDatums d = datums::station_datums(catalog::record_station(world(), *record).station);
    for (Name n : kCompared)
      EXPECT_NEAR(d[n], *published(*record, n), s.bound) << datums::kNames[static_cast<size_t>(n)];
  }
}

}  // namespace
