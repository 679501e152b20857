// New station data files. NEWSTA asks for the station's header values and
// hands over to HCENTRY (typed harmonic constants, optionally completed by
// INFERCON) or SUBSTA (differences to a reference station); STASAVE writes
// the station file and appends the station list line.
#include "korvel/TIDCONX4.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "console/failure.h"
#include "console/format.h"
#include "korvel/DATEPRCS.h"
#include "korvel/KORVEL01.h"
#include "korvel/TRIGFNCT.h"
#include "korvel/station.h"
#include "stationfile/dosfiles.h"
#include "stationfile/stationfile.h"

namespace {

// Degrees to radians and back, as the subordinate-station arithmetic holds them.
constexpr double DEGRAD = 0.017453294330173067;
constexpr double RADDEG = 57.29577357044914;

// A single-precision constant widened to double.
constexpr double single(float v) { return static_cast<double>(v); }

constexpr int kM2 = 1, kS2 = 2, kN2 = 3, kK1 = 4, kM4 = 5, kO1 = 6, kM6 = 7;
constexpr int kNU2 = 11, kMU2 = 13, k2N2 = 14, kOO1 = 15, kLDA2 = 16, kM1 = 18, kJ1 = 19;
constexpr int kRHO1 = 25, kQ1 = 26, kT2 = 27, kR2 = 28, k2Q1 = 29, kP1 = 30, kL2 = 33, kK2 = 35;
constexpr int kMaxList = 64;

const char* const kListName = "STALIST.T&C";

double sgn(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// The upper-cased first character of an answer ("" for an empty one).
std::string answer_letter(const std::string& answer) { return con::upper(answer.substr(0, 1)); }

// Replaces characters of line from column col on by text, at most maxlen of
// them and none beyond the line's end.
void copy_into(std::string& line, const std::string& text, std::size_t col, std::size_t maxlen) {
  const std::size_t start = col - 1;
  for (std::size_t i = 0; i < text.size() && i < maxlen && start + i < line.size(); ++i) {
    line[start + i] = text[i];
  }
}

// Double quotes cannot be stored inside the quoted lines of a station file
// or the station list; they become apostrophes.
std::string without_quotes(std::string s) {
  for (char& c : s) {
    if (c == '"') c = '\'';
  }
  return s;
}

// The extension that goes with the station kind.
const char* extension_for(int16_t kind) { return kind == 0 ? ".TD4" : ".CR4"; }

// The path of an existing file of this DOS name, else the path to create it.
std::filesystem::path writing_path(const std::string& dos_name) {
  std::filesystem::path existing = sf::resolve_existing(dos_name);
  std::error_code ec;
  if (std::filesystem::exists(existing, ec)) return existing;
  return sf::resolve_for_writing(dos_name);
}

// Message, key wait at the end of the message.
void message_and_wait(Program& P, const std::string& text) {
  P.CON.nl().text(text);
  P.CON.wait_key();
  P.CON.nl();
}

// ---------------------------------------------------------------------------
// PHSOLVE: the phase of high (G = +1) or low (G = -1) water of the M2 term
// shifted by an overtide of order F with relative amplitude E and relative
// phase D degrees.

double PHFUNC(int G, int F, double E, double D, double x) {
  return std::sin(x * DEGRAD) - static_cast<double>(G * F) * E * std::sin((D - F * x) * DEGRAD);
}

double PHDERIV(int G, int F, double E, double D, double x) {
  return DEGRAD * (std::cos(x * DEGRAD) +
                   static_cast<double>(G * F * F) * E * std::cos((D - F * x) * DEGRAD));
}

}  // namespace

double PHSOLVE(int G, int F, double E, double D) {
  const double kStop = single(0.001f);
  const double kDamp = single(0.6f);
  double x = -90;
  double h = 10;
  double f0 = PHFUNC(G, F, E, D, x);
  x = x + h;
  double f1 = PHFUNC(G, F, E, D, x);
  // PHFUNC changes sign within every turn; the count only guards against
  // values that are not numbers.
  for (int steps = 0; sgn(f0) == sgn(f1) && steps < 72; ++steps) {
    f0 = f1;
    x = x + h;
    f1 = PHFUNC(G, F, E, D, x);
  }
  if (f1 == 0) h = 0;
  while (std::fabs(h) > kStop) {
    const double p = h;
    const double d = PHDERIV(G, F, E, D, x);
    if (f1 == 0) break;  // landed on the zero
    if (d == 0) {
      h = sgn(f0 / f1) * std::fabs(p) * kDamp;
    } else {
      h = -f1 / d;
    }
    if (std::fabs(h) > kDamp * std::fabs(p)) h = sgn(h) * std::fabs(p) * kDamp;
    f0 = f1;
    x = x + h;
    f1 = PHFUNC(G, F, E, D, x);
  }
  return x;
}

// ---------------------------------------------------------------------------
// INFERCON

void INFERCON(Program& P) {
  Engine& e = P.E;

  // List the inferable constituents that are missing.
  for (int j = 1; j <= 16; ++j) {
    const int16_t n = e.INFLIST[j];
    bool listed = false;
    for (int i = 1; i <= e.NCON; ++i) {
      if (e.CLIST[i] == n) listed = true;
    }
    if (!listed && e.NCON < kMaxList) {
      e.NCON = static_cast<int16_t>(e.NCON + 1);
      e.CLIST[e.NCON] = n;
    }
  }

  double* AMP = e.AMP;
  double* EPOCH = e.EPOCH;
  auto infer = [&](int n, double amp, double epoch) {
    if (AMP[n] == 0) {
      AMP[n] = amp;
      EPOCH[n] = epoch;
    }
  };

  // Diurnal group from O1 and K1.
  {
    const double O = AMP[kO1], o = EPOCH[kO1];
    const double K = AMP[kK1], k = EPOCH[kK1];
    const double o1 = k + DEGNORM(o - k + 180) - 180;
    const double d = k - o1;
    infer(kJ1, single(0.079f) * O, k + single(0.496f) * d);
    infer(kM1, single(0.071f) * O, k - 0.5 * d);
    infer(kOO1, single(0.043f) * O, k + 1.0 * d);
    infer(kP1, single(0.331f) * K, k - single(0.075f) * d);
    infer(kQ1, single(0.194f) * O, k - single(1.496f) * d);
    infer(k2Q1, single(0.026f) * O, k - single(1.992f) * d);
    infer(kRHO1, single(0.038f) * O, k - single(1.429f) * d);
  }

  // Semidiurnal group from M2, S2 and N2.
  {
    const double M = AMP[kM2], m = EPOCH[kM2];
    const double S = AMP[kS2], s = EPOCH[kS2];
    const double N = AMP[kN2], n = EPOCH[kN2];
    const double m1 = s + DEGNORM(m - s + 180) - 180;
    const double e2 = s - m1;
    infer(kK2, single(0.272f) * S, s + single(0.081f) * e2);
    // The R2 ratio is the single-precision value just above 0.008.
    infer(kR2, single(0.0080000013f) * S, s + single(0.04f) * e2);
    infer(kT2, single(0.059f) * S, s - single(0.04f) * e2);
    infer(kLDA2, single(0.007f) * M, s - single(0.536f) * e2);
    infer(kMU2, single(0.024f) * M, s - 2 * e2);
    if (N != 0) {
      const double n1 = m1 + DEGNORM(n - m1 + 180) - 180;
      const double g = m1 - n1;
      infer(kL2, single(0.143f) * N, m1 + 1.0 * g);
      infer(k2N2, single(0.133f) * N, m1 - 2 * g);
      infer(kNU2, single(0.194f) * N, m1 - single(0.866f) * g);
    } else {
      AMP[kN2] = single(0.194f) * M;
      EPOCH[kN2] = s - single(1.536f) * e2;
      infer(kL2, single(0.028f) * M, s - single(0.464f) * e2);
      infer(k2N2, single(0.026f) * M, s - single(2.072f) * e2);
      infer(kNU2, single(0.038f) * M, s - single(1.464f) * e2);
    }
  }

  // Reduce every epoch; drop amplitudes below half a thousandth.
  for (int n = 1; n <= 64; ++n) {
    EPOCH[n] = DEGNORM(EPOCH[n]);
    if (AMP[n] < 0.0005) {
      AMP[n] = 0;
      EPOCH[n] = 0;
    }
  }
}

// ---------------------------------------------------------------------------
// HCENTRY

namespace {

int find_constituent(const Engine& e, const std::string& name) {
  for (int k = 1; k <= 64; ++k) {
    if (e.CNAME[k] == name) return k;
  }
  return 0;
}

void write_entry(Program& P, int n) {
  P.CON.pic("\\      \\ ", {P.E.CNAME[n]}).pic("##.#### ", {P.E.AMP[n]}).pic("###.## ", {P.E.EPOCH[n]});
}

}  // namespace

void HCENTRY(Program& P) {
  con::Console& C = P.CON;
  Station& st = P.STATION;
  Engine& e = P.E;

  // Screen heading.
  C.cls();
  C.locate(25, 10);
  C.text("ENTER 'QQQ' FOR CONSTITUENT NAME TO EXIT INPUT LOOP");
  for (int n = 1; n <= 64; ++n) {
    e.AMP[n] = 0;
    e.EPOCH[n] = 0;
  }
  C.locate(1, 20);
  C.text("TIDAL CONSTANT PROGRAM").zone().text(P.TODAY).nl();
  C.locate(3, 1);
  C.text(st.STANAME).nl();
  C.locate(5, 20);
  C.text("     HARMONIC CONSTANT DATA").nl();
  C.pic("+##.##", {st.TZONE}).nl();
  C.nl();

  // Station kind.
  if (answer_letter(C.input_text("CONSTANTS FOR TIDES OR CURRENTS (T/C) ")) == "T") {
    st.KTIDTYP = 0;
  } else {
    const std::string kind = answer_letter(C.input_text("IS CURRENT NORMAL, HYDRAULIC, OR ROTARY (N/H/R) "));
    st.KTIDTYP = kind == "H" ? 2 : (kind == "R" ? 3 : 1);
  }

  // File name with its extension, into columns 65-76 of the name line.
  st.DATAFILE += extension_for(st.KTIDTYP);
  C.nl();
  C.text("DATA STORED IN FILE ").zone().text(st.DATAFILE).nl();
  copy_into(st.STANAME, st.DATAFILE, 65, 12);

  // Units.
  if (st.KTIDTYP == 0) {
    C.nl();
    st.UNITS = C.input_text("IS DATA IN ENGLISH OR METRIC UNITS (E/M)?  ", {.question = false});
  }
  st.UNITS = answer_letter(st.UNITS) == "E" ? "ENGLISH" : "METRIC";

  // Azimuths.
  st.AZFLOOD = 0;
  st.AZEBB = 0;
  if (st.KTIDTYP == 1 || st.KTIDTYP == 2) {
    C.nl();
    st.AZFLOOD = C.input_number("AZIMUTH OF CURRENT AT FLOOD = ");
    C.nl();
    st.AZEBB = C.input_number("AZIMUTH OF CURRENT AT EBB   = ");
  } else if (st.KTIDTYP == 3) {
    C.nl();
    st.AZFLOOD = C.input_number("AZIMUTH OF FIRST  COMPONENT = ");
    C.nl();
    st.AZEBB = C.input_number("AZIMUTH OF SECOND COMPONENT = ");
  }

  // Z0 and the column headings.
  C.nl();
  C.text(st.KTIDTYP == 0 ? "Z0 (= H0)  (IN REMARKS COLUMN OF NOS FORM 444)"
                         : "Z0 = PERMANENT CURRENT (IN REMARKS COLUMN OF NOS FORM 444)")
      .nl();
  C.nl();
  C.text("NAME     AMPLI  EPCHM").nl();
  C.text("         B (H)   k'").nl();
  st.Z0 = C.input_number("Z0       ", {.question = false});

  // Entry loop: name, amplitude at column 10, epoch at column 18.
  e.NCON = 0;
  for (;;) {
    const std::string name = con::upper(C.input_text("", {.question = false, .stay = true}));
    if (name.substr(0, 3) == "QQQ") break;
    C.locate(C.row(), 10);
    const double amp = C.input_number("", {.question = false, .stay = true});
    C.locate(C.row(), 18);
    const double epoch = C.input_number("", {.question = false});
    const int n = find_constituent(e, name);
    if (n == 0) {
      C.text("CONSTITUENT NAME '" + name + "' NOT FOUND IN PRESENT SET").nl();
      continue;
    }
    e.NCON = static_cast<int16_t>(e.NCON + 1);
    e.CLIST[e.NCON] = static_cast<int16_t>(n);
    e.AMP[n] = amp;
    e.EPOCH[n] = epoch;
    if (e.NCON >= kMaxList) {
      // The review clears the screen at once: let the message be read.
      C.text("MAXIMUM OF 64 CONSTITUENTS REACHED - PRESS ANY KEY TO CONTINUE");
      C.wait_key();
      C.nl();
      break;
    }
  }

  // Count.
  C.nl();
  C.text("NUMBER OF CONSTITUENTS = ").num(e.NCON).nl();
  C.nl();

  // Review and corrections.
  for (;;) {
    C.cls();
    C.text(st.STANAME).nl();
    C.text(st.STANOTES).nl();
    C.text(st.STACMNT).nl();
    C.nl();
    C.pic("Z0       ##.####    ", {st.Z0}).nl();
    for (int i = 1; i <= e.NCON; i += 2) {
      write_entry(P, e.CLIST[i]);
      if (i + 1 <= e.NCON) {
        C.skip(4).nl();
        write_entry(P, e.CLIST[i + 1]);
      }
      if (C.row() == 24) {
        C.locate(25, 20);
        C.text("PRESS ANY KEY TO CONTINUE");
        C.wait_key();
        if (e.NCON > i) {
          C.cls();
          C.text("NAME     AMPLI  EPCHM").nl();
          C.nl();
        } else {
          // The list ended on the last row: wipe the key message and ask on
          // a fresh row above it, not on row 25.
          C.locate(25, 20);
          C.text(std::string(25, ' '));
          C.locate(24, 1);
          C.nl();
        }
      } else {
        C.nl();
      }
    }
    if (answer_letter(C.input_text("IS THIS CORRECT (Y/N) ")) != "N") break;
    const std::string what = answer_letter(C.input_text("Z0 OR CONSTITUENT VALUE (Z/C) "));
    if (what == "Z") {
      st.Z0 = C.input_number("Z0 = ");
    } else if (what == "C") {
      const auto values = C.input("CONST. NAME, AMPLITUDE, EPOCH' = ", "snn");
      const std::string name = std::get<std::string>(values[0]);
      int found = 0;
      for (int i = 1; i <= e.NCON && found == 0; ++i) {
        if (e.CNAME[e.CLIST[i]] == name) found = e.CLIST[i];
      }
      if (found != 0) {
        e.AMP[found] = std::get<double>(values[1]);
        e.EPOCH[found] = DEGNORM(std::get<double>(values[2]));
      } else {
        C.nl();
        C.text("CONSTITUENT NOT FOUND - PRESS ANY KEY TO CONTINUE");
        C.wait_key();
      }
    }
  }

  // Inference.
  C.nl();
  if (answer_letter(C.input_text("ADD INFERRED CONSTITUENTS (Y/N) ? ", {.question = false})) == "Y") {
    INFERCON(P);
  }
}

// ---------------------------------------------------------------------------
// SUBSTA

double time_difference_hours(std::string_view text) {
  if (text.empty()) return 0;
  const std::string s(text);
  const std::string last = s.size() >= 2 ? s.substr(s.size() - 2) : s;
  const double minutes = con::number_from_text(last) / 60;
  double h = con::number_from_text(s.substr(0, 2));
  const std::size_t colon = s.find(':');
  if ((s[0] == '-' || s[0] == '+') && colon != std::string::npos && colon >= 3) {
    // Sign and two or more hour digits: the hours are all digits before the colon.
    h = con::number_from_text(s.substr(1, colon - 1));
    if (s[0] == '-') h = -h;
  }
  return s[0] == '-' ? h - minutes : h + minutes;
}

SubordinateOutcome subordinate_constants(Station& st, Engine& e, const SubordinateInput& in) {
  double* AMP = e.AMP;
  double* EPOCH = e.EPOCH;

  // The listed constituents, each once (a number listed twice is shifted
  // and scaled once).
  std::vector<int> listed;
  for (int i = 1; i <= e.NCON; ++i) {
    bool seen = false;
    for (int n : listed) seen = seen || n == e.CLIST[i];
    if (!seen) listed.push_back(e.CLIST[i]);
  }

  // Time differences.
  const double TDHIGH = time_difference_hours(in.high_time);
  const double TDLOW = time_difference_hours(in.low_time);
  const double TDMEAN = (TDHIGH + TDLOW) / 2;
  const double TDHALF = (TDHIGH - TDLOW) / 2;

  // Phase shift.
  for (int n : listed) {
    EPOCH[n] = AMP[n] != 0 ? DEGNORM(e.SPEED[n] * TDMEAN * RADDEG + EPOCH[n]) : 0;
  }

  // Level and amplitudes.
  double EPFLIP = 0;
  if (st.KTIDTYP != 0) {
    st.AZFLOOD = in.azflood;
    st.AZEBB = in.azebb;
    st.Z0 = (in.sub_flood - in.sub_ebb) / 2;
    const double ref_sum = in.ref_flood + in.ref_ebb;
    if (ref_sum == 0) return SubordinateOutcome::ZeroReferenceSpeeds;
    double SR = (in.sub_flood + in.sub_ebb) / ref_sum;
    if (SR < 0) {
      EPFLIP = 180;
      SR = std::fabs(SR);
    }
    if (st.KTIDTYP == 2) SR = SR * SR;
    for (int n : listed) AMP[n] = AMP[n] * SR;
  } else if (!in.ratio) {
    st.Z0 = st.Z0 + (in.high_diff + in.low_diff) / 2;
    AMP[kM2] = AMP[kM2] + (in.high_diff - in.low_diff) / 2;
  } else {
    if (in.ref_range == 0) return SubordinateOutcome::ZeroReferenceRange;
    const double ratio = in.sub_range / in.ref_range;
    for (int n : listed) AMP[n] = AMP[n] * ratio;
    st.Z0 = in.mean_level;
  }

  // Rebuild M2 and M4 for the difference of the time differences.
  if (TDHALF != 0) {
    bool has_m4 = false;
    for (int n : listed) has_m4 = has_m4 || n == kM4;
    if (!has_m4) {
      if (e.NCON >= kMaxList) return SubordinateOutcome::NoRoomForM4;
      e.NCON = static_cast<int16_t>(e.NCON + 1);
      e.CLIST[e.NCON] = kM4;
      listed.push_back(kM4);
      AMP[kM4] = 0;
      EPOCH[kM4] = 0;
    }
    const double a = e.SPEED[kM2] * TDHALF;
    const double b = e.SPEED[kM4] * TDHALF;
    if (std::cos(b) == 0) return SubordinateOutcome::ZeroTimeDivisor;
    const double q = std::sin(a) / (2 * std::cos(b));
    const double divisor = std::cos(a) + std::sin(b) * q;
    if (divisor == 0) return SubordinateOutcome::ZeroTimeDivisor;
    AMP[kM2] = AMP[kM2] / divisor;
    const double phi = EPOCH[kM2] * 0.034906588660346134 + 1.570796489715576;
    const double y = std::sin(EPOCH[kM4] * DEGRAD) * AMP[kM4] + std::sin(phi) * AMP[kM2] * q;
    const double x = std::cos(EPOCH[kM4] * DEGRAD) * AMP[kM4] + std::cos(phi) * AMP[kM2] * q;
    AMP[kM4] = std::sqrt(y * y + x * x);
    EPOCH[kM4] = DEGNORM(ARCTNR(y, x) / DEGRAD);
  }

  // Validity (values that are not numbers count as invalid too).
  auto in_range = [](double v) { return std::isfinite(v) && v >= 0 && v <= 99; };
  if (!in_range(AMP[kM2]) || !in_range(AMP[kM4])) return SubordinateOutcome::TooLarge;

  // Mean tide level to the mean level Z0.
  if (st.KTIDTYP == 0 && in.ratio) {
    const double A2 = AMP[kM2], A4 = AMP[kM4], A6 = AMP[kM6], AS = AMP[kS2], AK = AMP[kK1], AO = AMP[kO1];
    const double k2 = EPOCH[kM2], k4 = EPOCH[kM4], k6 = EPOCH[kM6], kK = EPOCH[kK1], kO = EPOCH[kO1];
    if (A2 == 0) return SubordinateOutcome::ZeroM2Amplitude;
    const double th4 = DEGNORM(2 * k2 - k4);
    const double th6 = DEGNORM(3 * k2 - k6);
    const double r4 = A4 / A2, r6 = A6 / A2, rS = AS / A2;
    const double D = AK + AO;
    const double rD = D / A2;
    const double kRho = single(0.24f);
    double rho = kRho;
    if (AO != 0 && AK != 0) {
      rho = AO / AK;
      if (rho > 1) rho = 1 / rho;
    }
    const double t1 = PHSOLVE(+1, 2, r4, th4);
    const double t2 = PHSOLVE(-1, 2, r4, th4);
    const double TH = DEGNORM(t1 + PHSOLVE(+1, 3, r6, DEGNORM(th6 - 3 * t1)));
    const double TL = DEGNORM(t2 + PHSOLVE(+1, 3, r6, DEGNORM(th6 - 3 * t2)));
    const double spring = (single(0.2885f) * rS * rS + single(0.01f)) * A2;
    const double diurnal = single(0.036f) * rD * rD * A2;
    const double HW = A2 * std::cos(TH * DEGRAD) + spring + diurnal + A4 * std::cos((th4 - 2 * TH) * DEGRAD) +
                      A6 * std::cos((th6 - 3 * TH) * DEGRAD);
    const double LW = -A2 * std::cos(TL * DEGRAD) - spring - diurnal + A4 * std::cos((th4 - 2 * TL) * DEGRAD) -
                      A6 * std::cos((th6 - 3 * TL) * DEGRAD);
    double w = k2 - kK - kO;
    while (std::fabs(w) > 720) w = w - sgn(w) * 720;
    const double L =
        (HW + LW) / 2 - (1 - std::exp(-rho / kRho)) * std::cos(w * DEGRAD) * single(0.031f) * rD * D;
    st.Z0 = st.Z0 - L;
  }

  // A current whose speed ratio came out negative runs the other way.
  if (EPFLIP > 0) {
    for (int n : listed) {
      if (AMP[n] > 0) EPOCH[n] = DEGNORM(EPOCH[n] + 180);
    }
  }
  return SubordinateOutcome::Valid;
}

namespace {

// The input loop of SUBSTA, one pass: every question from the screen heading on.
SubordinateInput subordinate_dialogue(Program& P) {
  con::Console& C = P.CON;
  const Station& st = P.STATION;
  SubordinateInput in;
  C.cls();
  PRTHDR(P, 2, 0);
  C.nl();
  in.high_time = C.input_text("TIME DIFFERENCE FOR HIGH/FLOOD (\xF1H:MM) = ? ", {.question = false});
  C.nl();
  in.low_time = C.input_text("TIME DIFFERENCE FOR LOW/EBB    (\xF1H:MM) = ? ", {.question = false});
  C.nl();
  const con::PromptOptions plain{.question = false};
  if (st.KTIDTYP == 0) {
    in.ratio = answer_letter(C.input_text("ARE HEIGHT DIFFERENCES GIVEN AS A RATIO, I.E. MARKED BY * ? (Y/N) ",
                                          plain)) == "Y";
    C.nl();
    if (!in.ratio) {
      C.text("ENTER HEIGHT DIFRFERENCES IN " + st.UNITS + " UNITS.").nl();
      C.nl();
      in.high_diff = C.input_number("HEIGHT DIFFERENCE FOR HIGH = ? ", plain);
      in.low_diff = C.input_number("HEIGHT DIFFERENCE FOR LOW  = ? ", plain);
    } else {
      C.text("ENTER RANGES AND MEAN TIDE LEVEL IN " + st.UNITS + " UNITS.").nl();
      C.nl();
      in.sub_range = C.input_number("SPRING OR DIURNAL RANGE AT SUBORDINATE STATION = ? ", plain);
      C.nl();
      in.mean_level = C.input_number("MEAN TIDE LEVEL         AT SUBORDINATE STATION = ? ", plain);
      C.nl();
      in.ref_range = C.input_number("SPRING OR DIURNAL RANGE AT REFERENCE   STATION = ? ", plain);
    }
  } else {
    C.text("DATA AT SUBORDINATE STATION -").nl();
    C.nl();
    in.sub_flood = C.input_number("SPEED   OF AVERAGE MAXIMUM FLOOD (KNOTS) = ? ", plain);
    in.azflood = C.input_number("AZIMUTH OF AVERAGE MAXIMUM FLOOD (DEG)   = ? ", plain);
    in.sub_ebb = C.input_number("SPEED   OF AVERAGE MAXIMUM EBB   (KNOTS) = ? ", plain);
    in.azebb = C.input_number("AZIMUTH OF AVERAGE MAXIMUM EBB   (DEG)   = ? ", plain);
    C.nl();
    C.text("DATA AT REFERENCE  STATION -").nl();
    in.ref_flood = C.input_number("SPEED   OF AVERAGE MAXIMUM FLOOD (KNOTS) = ? ", plain);
    in.ref_ebb = C.input_number("SPEED   OF AVERAGE MAXIMUM EBB   (KNOTS) = ? ", plain);
  }
  return in;
}

const char* refusal_text(SubordinateOutcome outcome) {
  switch (outcome) {
    case SubordinateOutcome::ZeroReferenceSpeeds:
      return "REFERENCE FLOOD AND EBB SPEEDS ADD UP TO ZERO - PRESS ANY KEY TO RETYPE";
    case SubordinateOutcome::ZeroReferenceRange:
      return "REFERENCE RANGE IS ZERO - PRESS ANY KEY TO RETYPE";
    case SubordinateOutcome::ZeroTimeDivisor:
      return "THESE TIME DIFFERENCES CANNOT BE USED - PRESS ANY KEY TO RETYPE";
    case SubordinateOutcome::ZeroM2Amplitude:
      return "NO M2 AMPLITUDE FOR THE MEAN TIDE LEVEL - PRESS ANY KEY TO RETYPE";
    case SubordinateOutcome::NoRoomForM4:
      return "NO ROOM FOR M4 - GIVE EQUAL TIME DIFFERENCES - PRESS ANY KEY TO RETYPE";
    default:
      return "";
  }
}

}  // namespace

void SUBSTA(Program& P) {
  con::Console& C = P.CON;
  Station& st = P.STATION;

  // Working date: noon of 31 December 1999.
  P.DCUR.JD = 2451544.0;
  JDTODATE(P.DCUR);
  P.DEND.JD = 2451544.0;
  JDTODATE(P.DEND);
  ASTROEL(P);
  CONPREP(P);

  // The reference station.
  C.cls();
  C.locate(12, 21);
  C.text("SELECT REFERENCE STATION.");
  C.locate(25, 20);
  C.text("PRESS ANY KEY TO CONTINUE");
  C.wait_key();
  const std::string name = st.STANAME, datafile = st.DATAFILE, notes = st.STANOTES, comment = st.STACMNT;
  STALOAD(P, 1);
  st.STANAME = name;
  st.DATAFILE = datafile;
  st.STANOTES = notes;
  st.STACMNT = comment;
  CONPREP(P);  // the reference station's tables; SPEED stays as it was

  // File name.
  st.DATAFILE += extension_for(st.KTIDTYP);
  C.nl();
  C.text("DATA STORED IN FILE ").zone().text(st.DATAFILE).nl();
  copy_into(st.STANAME, st.DATAFILE, 65, 12);
  SETHDR(P);

  // Input loop, then the arithmetic on copies of the reference values.
  for (;;) {
    SubordinateInput in;
    for (;;) {
      in = subordinate_dialogue(P);
      C.nl();
      if (answer_letter(C.input_text("WERE ALL INPUTS CORRECT (Y/N) ")) != "N") break;
    }
    Station station = st;
    Engine engine = P.E;
    const SubordinateOutcome outcome = subordinate_constants(station, engine, in);
    if (outcome == SubordinateOutcome::Valid) {
      st = station;
      P.E = engine;
      break;
    }
    if (outcome == SubordinateOutcome::TooLarge) {
      C.nl();
      C.text("RESULTS NOT VALID -- DIFFERENCE OF TIME DIFFERENCES TOO LARGE??").nl();
      C.text("              PROGRAM WILL BE ABORTED").nl();
      C.nl();
      C.wait_key();
      throw con::ProgramEnd(1);
    }
    message_and_wait(P, refusal_text(outcome));
  }

  C.nl();
}

// ---------------------------------------------------------------------------
// STASAVE and NEWSTA

void STASAVE(Program& P) {
  const std::string text = sf::write_station(station_record(P), sf::Writer::NewStation);
  sf::replace_file(writing_path(P.STATION.DATAFILE), text, kPlaceStationSave);
  sf::append_file(writing_path(kListName), sf::station_list_line(P.STATION.STANAME), kPlaceStationListAppend);
}

bool data_file_name_usable(const std::string& base) {
  if (base.empty()) return false;
  for (unsigned char c : base) {
    if (c < 32 || c == 127) return false;
    for (char bad : std::string_view("/\\\"*?<>|:")) {
      if (c == static_cast<unsigned char>(bad)) return false;
    }
  }
  if (base == "." || base == "..") return false;
  // Make and remove a scratch file of this name, writing a little so that a
  // full disk shows.
  const std::filesystem::path scratch = sf::resolve_for_writing(base + ".$NS");
  const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return errno == EEXIST;
  const std::string block(4096, ' ');
  bool ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ::unlink(scratch.c_str());
  return ok;
}

namespace {

const char* const kFileNamePrompt = "NEW DATA FILE NAME (EXTENSION WILL BE APPENDED) = ";

// The data file name: at most 8 characters, and one that can be created.
// With allow_quit, an answer beginning with "QQ" is returned as it stands.
std::string ask_data_file_name(Program& P, bool allow_quit) {
  con::Console& C = P.CON;
  for (;;) {
    const std::string base = C.input_text(kFileNamePrompt, {.question = false});
    if (allow_quit && con::upper(base.substr(0, 2)) == "QQ") return base;
    if (base.size() > 8) {
      C.text("MAXIMUM OF 8 LETTERS IN DATA FILE NAME").nl();
    } else if (!data_file_name_usable(base)) {
      C.text("CANNOT CREATE DATA FILE - ENTER ANOTHER NAME").nl();
    } else {
      return base;
    }
  }
}

}  // namespace

void NEWSTA(Program& P) {
  con::Console& C = P.CON;
  Station& st = P.STATION;

  // The date records, and the station in case the file cannot be written.
  const DATEREC dcur = P.DCUR, dend = P.DEND;
  const Station previous_station = st;
  const Engine previous_engine = P.E;

  // Header entry.
  for (;;) {
    st.STANAME = sf::name_line_template();
    C.cls();
    C.locate(1, 20);
    C.text("TIDAL CONSTANT PROGRAM").zone().text(P.TODAY).nl();
    C.nl();
    C.text("STORES TIDAL CONSTANTS FOR USE IN KORVEL PROGRAM").nl();
    C.nl();
    C.text("NAME AND LOCATION OF STATION  (MAX. 60 LETTERS) = ").nl();
    C.nl();
    std::string edited = C.linedit(st.STANAME);
    // Insert and delete change the length; the columns stay in place.
    edited.resize(st.STANAME.size(), ' ');
    st.STANAME = without_quotes(edited);
    C.nl();

    C.nl();
    st.DATAFILE = ask_data_file_name(P, false);

    C.nl();
    C.nl();
    st.STANOTES = without_quotes(C.input_text("NOS (OR OTHER) NOTES -- PRINTED IN HEADER - "));
    C.nl();
    st.STACMNT = without_quotes(C.input_text("COMMENTS (SOURCE, ETC.) - NOT   IN HEADER - "));

    C.nl();
    C.text("IF NO TIME ZONE ENTERED, NOMINAL ZONE WILL BE USED.").nl();
    const std::string zone = C.input_text("TIME ZONE (HOURS & DECIMALS, WEST +) = ");
    st.TZONE = zone.empty() ? sf::nominal_zone(st.STANAME) : con::number_from_text(zone);

    C.nl();
    C.text(st.STANAME).nl();
    C.text(st.STANOTES).nl();
    C.text(st.STACMNT).nl();
    C.text(st.DATAFILE).nl();
    C.pic("+##.##", {st.TZONE}).nl();
    C.nl();

    const std::string answer = answer_letter(C.input_text("ARE THE ABOVE CORRECT (Y/N OR Q) "));
    if (answer == "Q") return;
    if (answer != "N") break;
  }

  // The file-name part of the name line.
  st.STANAME += "--(            )";
  copy_into(st.STANAME, st.DATAFILE, 65, st.DATAFILE.size());

  // Harmonic constants or differences.
  C.nl();
  if (answer_letter(C.input_text("IS THE DATA HARMONIC CONSTANTS OR DIFFERENCES (H/D) ? ",
                                 {.question = false})) == "H") {
    HCENTRY(P);
  } else {
    SUBSTA(P);
  }

  // Write; a file that cannot be written asks for another name.
  for (;;) {
    try {
      STASAVE(P);
      break;
    } catch (const con::Failure& failure) {
      if (failure.place == kPlaceStationListAppend) {
        message_and_wait(P, "STATION LIST STALIST.T&C NOT UPDATED - PRESS ANY KEY TO CONTINUE");
        break;
      }
      if (failure.place != kPlaceStationSave) throw;
    }
    C.nl();
    C.text("CANNOT CREATE DATA FILE " + st.DATAFILE + " - ENTER ANOTHER NAME OR 'QQ' TO QUIT").nl();
    const std::string base = ask_data_file_name(P, true);
    if (con::upper(base.substr(0, 2)) == "QQ") {
      // Nothing written: the station loaded before comes back.
      st = previous_station;
      P.E = previous_engine;
      SETHDR(P);
      P.DCUR = dcur;
      P.DEND = dend;
      return;
    }
    st.DATAFILE = base + extension_for(st.KTIDTYP);
    copy_into(st.STANAME, std::string(12, ' '), 65, 12);
    copy_into(st.STANAME, st.DATAFILE, 65, 12);
  }

  SETHDR(P);
  P.DCUR = dcur;
  P.DEND = dend;
}
