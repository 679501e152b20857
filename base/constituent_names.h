// The names of the 64 constituents, in table order (number 1 to 64). Station
// files name constituents by these; old station files carry the first 37.
// Beyond them, numbers 65 on, the further constituents that harmonics
// databases use (shallow-water compounds, solar and lunar satellites): the
// engine evaluates them and station files may list them after the 64, but
// the menu's reports show the 64 alone.
#pragma once
#include <array>
#include <string_view>

namespace sf {

inline constexpr int kConstituents = 64;
inline constexpr int kOldConstituents = 37;

// Entry 0 is empty; entries 1 to 64 are the names.
inline constexpr std::array<std::string_view, kConstituents + 1> kConstituentNames = {
    "",     "M2",   "S2",   "N2",   "K1",   "M4",   "O1",   "M6",   "MK3",  "S4",   "MN4",
    "NU2",  "S6",   "MU2",  "2N2",  "OO1",  "LDA2", "S1",   "M1",   "J1",   "MM",   "SSA",
    "SA",   "MSF",  "MF",   "RHO1", "Q1",   "T2",   "R2",   "2Q1",  "P1",   "2SM2", "M3",
    "L2",   "2MK3", "K2",   "M8",   "MS4",  "SIG1", "MP1",  "NO1",  "CHI1", "PI1",  "PSI1",
    "PHI1", "THE1", "SO1",  "OQ2",  "MNS2", "OP2",  "MKS2", "MSN2", "KJ2",  "MO3",  "SO3",
    "SK3",  "SN4",  "MK4",  "SK4",  "2MN6", "MSN6", "2MS6", "2MK6", "2SM6", "MSK6"};

inline constexpr std::array<std::string_view, 84> kMoreConstituentNames = {
    // Waves of their own (Doodson numbers).
    "3L2", "3N2", "MA2", "MB2", "MSQM", "MTM", "S3", "T3", "EPS2", "ALPHA2", "GAMMA2", "ETA2", "TAU1",
    "M(KS)2", "M1-IHO", "PHI1-IHO",
    // Compounds of the 64's waves.
    "N4", "NO3", "SKM2", "SL4", "ML4", "MLN2S2", "2ML2S2", "2MS2K2", "MKL2S2", "M2(KS)2", "2KM(SN)2",
    "2SN(MK)2", "2NS2", "2PO1", "TK1", "KP1", "RP1", "2MLS4", "3MS4", "2MK5", "2MO5", "2MP5", "3MP5",
    "MNK5", "MNO5", "MSK5", "3KM5", "2SK5", "2NM6", "2NMLS6", "2MNLS6", "3MLS6", "MSL6", "2ML6", "2MNO7",
    "2NMK7", "2MSO7", "MSKO7", "3MK7", "2MSN8", "2(MS)8", "2(MN)8", "2MSL8", "4MLS8", "3ML8", "3MK8",
    "2MSK8", "3MN8", "3MS8", "2M2NK9", "3MNK9", "4MK9", "3MSK9", "4MN10", "M10", "3MNS10", "4MS10",
    "3MSL10", "3M2S10", "4MSK11", "4MNS12", "5MS12", "4MSL12", "4M2S12",
    // Waves of their own that the harmonic analysis of a year resolves
    // (numbered after the others, so that the numbers before stay).
    "MSM", "UPS1", "BET1", "ALP1"};
inline constexpr int kMoreConstituents = static_cast<int>(kMoreConstituentNames.size());
// Every constituent number: 1 to 64, then 65 to kAllConstituents.
inline constexpr int kAllConstituents = kConstituents + kMoreConstituents;

// The name of constituent k, 1 to kAllConstituents.
constexpr std::string_view any_constituent_name(int k) {
  return k <= kConstituents ? kConstituentNames[static_cast<std::size_t>(k)]
                            : kMoreConstituentNames[static_cast<std::size_t>(k - kConstituents - 1)];
}

// The numbers of the constituents that the inference and the subordinate
// arithmetic name.
namespace constituent {
inline constexpr int kM2 = 1, kS2 = 2, kN2 = 3, kK1 = 4, kM4 = 5, kO1 = 6, kM6 = 7;
inline constexpr int kNU2 = 11, kMU2 = 13, k2N2 = 14, kOO1 = 15, kLDA2 = 16, kM1 = 18, kJ1 = 19;
inline constexpr int kRHO1 = 25, kQ1 = 26, kT2 = 27, kR2 = 28, k2Q1 = 29, kP1 = 30, kL2 = 33;
inline constexpr int kK2 = 35;
}  // namespace constituent

// The number of the first of the 64 constituents whose name equals name
// exactly (case-sensitive), or 0.
int constituent_number(std::string_view name);

// The same over every constituent, the 64 and those beyond (1 to
// kAllConstituents), or 0.
int any_constituent_number(std::string_view name);
// The same with the name in any letter case ("m2", "Msf"), as users type it.
int any_constituent_number_any_case(std::string_view name);

}  // namespace sf
