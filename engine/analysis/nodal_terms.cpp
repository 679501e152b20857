// f and V + u at each sample.
#include "engine/analysis/nodal_terms.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "base/constituent_names.h"
#include "engine/analysis/parallel.h"
#include "engine/astronomy.h"
#include "engine/constituents.h"
#include "engine/engine_state.h"
#include "engine/tables.h"

namespace analysis {

NodalTerms nodal_terms(const std::vector<double>& jd, const std::vector<int>& constituents, unsigned threads) {
  const std::size_t n = constituents.size(), count = jd.size();
  NodalTerms out;
  out.f.resize(count * n);
  out.arg.resize(count * n);
  // Every constituent is prepared when the station lists one beyond the 64.
  Station every;
  every.EXTRA.push_back(static_cast<int16_t>(sf::kAllConstituents));
  Engine start;
  LOADTBL(start);
  parallel_for(count, threads, [&](std::size_t first, std::size_t last) {
    Engine e = start;
    for (std::size_t i = first; i < last; ++i) {
      // The interval begins at 0 h of the sample's day; the node, and so f
      // and u, are taken at the sample itself; V is the day's V0 carried on
      // at the constituent's speed.
      const double day = std::floor(jd[i] - 0.5) + 0.5;
      const double hours = (jd[i] - day) * 24;
      ASTROEL(e, day, jd[i]);
      CONPREP(e, every);
      for (std::size_t j = 0; j < n; ++j) {
        const int k = constituents[j];
        out.f[i * n + j] = e.FNODE[k];
        out.arg[i * n + j] = e.EQARG[k] + e.SPEED[k] * hours;
      }
    }
  });
  return out;
}

}  // namespace analysis
