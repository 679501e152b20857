// The node factor f and the argument V + u of constituents at each sample
// time, from the engine's own astronomy (ASTROEL) and constituent table
// (CONPREP): the same tables the predictions use, taken at the instant.
#pragma once
#include <vector>

namespace analysis {

// For each time (Julian days, UT) and each constituent (engine numbers): f
// at f[i * n + j] and V + u (radians, not reduced) at arg[i * n + j], with
// n = constituents.size(). Runs on up to `threads` threads (0: every core).
struct NodalTerms {
  std::vector<double> f;
  std::vector<double> arg;
};
NodalTerms nodal_terms(const std::vector<double>& jd, const std::vector<int>& constituents, unsigned threads = 0);

}  // namespace analysis
