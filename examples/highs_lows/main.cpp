// An example of a program using the KORVEL library: a year's highs and lows
// at a station, one line each, "2027-01-01T04:28:12+00:00,low,0.796,ft".
//   highs_lows STATION YEAR
#include <korvel/korvel.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// The instant of 0 h UTC of 1 January of a year.
static double new_year(int year) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mday = 1;
  return static_cast<double>(timegm(&t));
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: highs_lows STATION YEAR\n");
    return 2;
  }
  try {
    const korvel::Station station = korvel::Station::open(argv[1]);
    const int year = std::atoi(argv[2]);
    for (const korvel::Event& e : station.extremes(new_year(year), new_year(year + 1))) {
      const std::time_t second = static_cast<std::time_t>(std::llround(e.time));
      std::tm t{};
      gmtime_r(&second, &t);
      char when[32];
      std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S+00:00", &t);
      std::printf("%s,%s,%.3f,%s\n", when, korvel::kind_name(e.kind), e.value, station.units().c_str());
    }
  } catch (const korvel::Error& e) {
    std::fprintf(stderr, "highs_lows: %s\n", e.what());
    return 1;
  }
  return 0;
}
