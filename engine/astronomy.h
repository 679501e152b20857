// The astronomy of the tides: ephemeris time, the mean longitudes of the
// moon, the sun and their perigees, the moon's node, and the lunar-orbit terms
// of an interval.
#pragma once
#include "engine/engine_state.h"

// The astronomy and the node factors follow Schureman, "Manual of Harmonic
// Analysis and Prediction of Tides" (US Coast and Geodetic Survey, Special
// Publication 98, 1958): its table of the mean longitudes as polynomials in
// time, and its formulas for the lunar-orbit terms I, nu, xi, nu', nu'', R,
// Qu, 1/Ra, 1/Qa and for the node factors f of the lunar constituents.

// Ephemeris time minus universal time, in days, for JC Julian centuries
// after JD 2415020.0 (1900 January 0.5): a long-term parabola fitted to the
// historical record of Earth's rotation, 25.5 (JC + 0.8)^2 - 17.2 seconds
// (centuries from 1820), and before JC = -11.7495 (about AD 725) a second
// parabola that meets it there.
double DELTAT(double JC);

// The astronomical elements for the interval that begins at JD (a Julian
// day, 0 h of DCUR): ELEM 1-4 (s, h, p, p1, radians) at JD + DELTAT, ELEM
// 5-7 (N, omega, i) fifteen days later; their rates in ASTRO 1-7 (radians
// per hour); the lunar-orbit terms in ASTRO 8-18, SINI, RAINV and QAINV.
void ASTROEL(Engine& e, double JD);
// The same with ELEM 5-7 (and so the node factors and u) at JD_node instead
// of fifteen days later: the harmonic analysis takes them at each sample.
void ASTROEL(Engine& e, double JD, double JD_node);
