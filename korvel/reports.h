// The finder of highs and lows (floods and ebbs) and the prediction reports.
#pragma once
#include <cstdint>

#include "korvel/state.h"

// Next extreme after THRS; EXTSGN -1 a maximum, +1 a minimum. The forward
// walk gives up once the instant DCUR.JD + THRS / 24 passes limit_jd, so a
// station whose rate is identically zero cannot walk for ever; the caller's
// end-of-range test then ends the report.
void NEXTEXT(Program& P, int EXTSGN, double limit_jd);
// NEXTEXT that tells whether it found an extreme: false when the walk gave
// up at limit_jd (THRS then stands just past it and HRES is not an extreme).
bool find_next_extreme(Program& P, int EXTSGN, double limit_jd);
// The number of HGHTCALC calls the finder has made in this process, for
// measurements.
std::uint64_t finder_evaluations();

void HILOTAB(Program& P);   // menu A
void HILOHDR(Program& P);
void HILOLINE(Program& P, double time, DATEREC& row, int mode);
void HOURTAB(Program& P);   // menu B
void GIVENTAB(Program& P);  // menu D
void TIDEPLOT(Program& P);  // menu C
double NICESTEP(double span);
void EXTSRCH(Program& P);   // menu O
