// The character plot of the predicted curve (TIDEPLOT): time runs down the
// page, two samples per text row drawn with half blocks, the value across
// columns 9 to 79 on a labelled grid chosen by NICESTEP.
#include <cmath>
#include <string>

#include "console/failure.h"
#include "console/format.h"
#include "korvel/KORVEL01.h"
#include "korvel/report_io.h"
#include "korvel/reports.h"

double NICESTEP(double span) {
  const double A = std::log(span) / std::log(static_cast<double>(10.0f));
  const double B = std::floor(A);
  const double M = std::pow(10.0, A - B);
  const double scale = std::pow(10.0, B);
  if (M < 2) return scale * 0.2;
  if (M < 5) return scale * 0.5;
  return scale * 1.0;
}

namespace {

// Place of the failure trap for the plot's scale (the interval count and the
// division by it).
constexpr int kPlacePlotScale = 5510;

// Code page 437 line and block characters.
constexpr char kVert = char(179), kHoriz = char(196), kLeftTee = char(195), kRightTee = char(180);
constexpr char kCross = char(197), kTopLeft = char(218), kTopRight = char(191);
constexpr char kDownTee = char(194), kBottomLeft = char(192), kBottomRight = char(217);
constexpr char kUpTee = char(193), kDoubleVert = char(186), kDoubleCross = char(215);
constexpr char kDoubleDownTee = char(210), kDoubleUpTee = char(208);
constexpr char kUpperHalf = char(223), kLowerHalf = char(220), kFullBlock = char(219);

// The value scale: columns 9 to 79 hold the values from V0 on, CPG columns
// to each grid step G.
struct Scale {
  double G = 1;
  int NG = 1;
  int CPG = 1;
  double S = 1;
  double V0 = 0;

  // The column of a value (V0 falls in column 9), as a double so that far
  // values stay comparable without overflow.
  double column(double v) const { return std::floor((v - V0) * S + 9.5); }
};

Scale make_scale(double AB, double Z) {
  Scale sc;
  sc.G = NICESTEP(2 * AB);
  sc.NG = con::to_int16(std::floor((AB - Z) / sc.G) + 1 + std::floor((AB + Z) / sc.G),
                        kPlacePlotScale);
  // A span vanishing beside Z0 loses the 1 above to rounding: no intervals
  // to divide the width by.
  if (sc.NG == 0) throw con::Failure(con::kDivisionByZero, kPlacePlotScale);
  sc.CPG = static_cast<int>(std::floor(static_cast<double>(68.0f) / sc.NG));
  sc.S = sc.CPG / sc.G;
  sc.V0 = std::floor((Z - AB) / sc.G) * sc.G;
  return sc;
}

// Puts c at 1-based column col of a row text.
void put(std::string& row, int col, char c) { row[static_cast<size_t>(col - 1)] = c; }

// The five line texts of the plot.
struct Lines {
  std::string label, plain, tick, top, bottom;
};

Lines make_lines(const Scale& sc, const DATEREC& DCUR) {
  Lines L;
  L.label.assign(80, ' ');
  L.plain.assign(80, ' ');
  put(L.plain, 9, kVert);
  put(L.plain, 79, kVert);
  const auto border = [](char left, char right) {
    std::string s = std::string(8, ' ') + std::string(71, kHoriz);
    put(s, 9, left);
    put(s, 79, right);
    return s;
  };
  L.tick = border(kLeftTee, kRightTee);
  L.top = border(kTopLeft, kTopRight);
  L.bottom = border(kBottomLeft, kBottomRight);

  for (int k = 0; k <= sc.NG; ++k) {
    const float value = static_cast<float>(sc.V0 + k * sc.G);
    const int col = sc.CPG * k + 9;
    if (col > 8 && col < 78) {
      std::string t = con::number_text_single(value);
      if (t.size() > 4) t = t.substr(t.size() - 4);
      L.label.replace(static_cast<size_t>(col - 2), t.size(), t);
    }
    if (col > 9 && col < 79) {
      put(L.plain, col, kVert);
      put(L.tick, col, kCross);
      put(L.top, col, kDownTee);
      put(L.bottom, col, kUpTee);
    }
  }
  const double zero = sc.column(0.0);
  if (zero >= 9 && zero <= 79) {
    const int col = static_cast<int>(zero);
    put(L.plain, col, kDoubleVert);
    put(L.tick, col, kDoubleCross);
    put(L.top, col, kDoubleDownTee);
    put(L.bottom, col, kDoubleUpTee);
  }
  L.label.replace(0, 5, DCUR.DATESTR.substr(0, 5));
  return L;
}

// A tick line carrying a date: month/day in columns 1 to 5, the weekday in
// 7 to 8.
std::string dated(std::string line, const DATEREC& d) {
  line.replace(0, 5, d.DATESTR.substr(6, 5));
  line.replace(6, 2, d.DOW);
  return line;
}

// Marks one sample of the row at its column, when that lies on the row.
// Returns the column.
double mark(std::string& row, double column, char c, double other = -1) {
  if (column > 0 && column <= static_cast<double>(row.size())) {
    put(row, static_cast<int>(column), column == other ? kFullBlock : c);
  }
  return column;
}

// The row on the screen and, when printing, on the printed output.
void write_row(Program& P, const std::string& row) {
  P.CON.text(row).nl();
  if (P.PRTFLG == 1) P.OUTCHAN.text(row).nl();
}

}  // namespace

void TIDEPLOT(Program& P) {
  con::Console& C = P.CON;
  const Settings& W = P.SETTINGS;
  P.PRTFLG = report::ask_print_under_header(P, "PRINT PLOT OF " + W.QTYWORD + " (Y/N) ?  ");
  C.nl().skip(15).text("TIME INTERVAL IN HOURS (HH.HH) = ");
  double DT = C.input_number("", {.question = false});
  if (!(DT > 0)) DT = 0.5;

  // Start time: DT/2 as hours, minutes and seconds.
  const double half = DT / 2;
  const double hours = std::floor(half);
  const double minutes = std::floor((half - hours) * 60);
  const double seconds = std::floor(((half - hours) * 60 - minutes) * 60);
  const std::string hh = report::two_digit_text(hours), mm = report::two_digit_text(minutes);
  const std::string start_text = hh + ":" + mm + ":" + report::two_digit_text(seconds);

  report::start_report_page(P, 10, report::kQuitHint);
  const std::string title = W.QTYWORD + " IN " + W.UNITLBL;
  const char* interval_pic = "  -  TIME INTERVAL ##.## HOURS STARTING AT ";
  C.text(title).pic(interval_pic, {DT}).text(start_text).nl().nl();
  if (P.PRTFLG > 0) {
    P.OUTCHAN.text(title).pic(interval_pic, {DT}).pic("\\\\", {hh, mm}).nl().nl();
  }

  // A station without constituents has no span: its flat line is drawn on a
  // scale one unit wide.
  const double AB = P.E.SUMAMP > 0 ? P.E.SUMAMP : 0.5;
  const Scale sc = make_scale(AB, P.STATION.Z0);
  Lines L = make_lines(sc, P.DCUR);
  write_row(P, L.label);

  std::string row = dated(L.top, P.DCUR);
  int lines = 10;
  P.E.THRS = DT * 0.5;
  HGHTCALC(P);
  mark(row, sc.column(P.E.HRES[1]), kLowerHalf);
  write_row(P, row);

  P.ROWDATE = P.DCUR;
  double& T = P.E.THRS;
  T = DT * 1.5;
  do {
    const double TD = T - 24 * std::floor((T + DT) / 24);
    // The hour a six-hour row stands for: the nearest whole hour of the row's
    // time, midway between its two samples (the lower sample's hour, cut,
    // would label the 0600 row " 700" at a 3-hour interval).
    const double HH = std::floor(TD + DT / 2 + 0.5);
    const double T6 = T - 6 * std::floor((T + DT) / 6);
    if (std::fabs(TD - (24 - 2 * DT)) < DT) {
      P.ROWDATE.DA = static_cast<int16_t>(P.ROWDATE.DA + 1);
      DATETOJD(P.ROWDATE);
      L.label.replace(0, 5, P.ROWDATE.DATESTR.substr(0, 5));
      row = L.label;
    } else if (std::fabs(TD) <= DT) {
      row = dated(L.tick, P.ROWDATE);
    } else if (std::fabs(T6) < DT) {
      row = L.tick;
      const std::string h = con::number_text(HH);
      row.replace(4, 4, h.substr(h.size() - 2) + "00");
    } else {
      row = L.plain;
    }

    HGHTCALC(P);
    const double upper = mark(row, sc.column(P.E.HRES[1]), kUpperHalf);
    T += DT;
    HGHTCALC(P);
    mark(row, sc.column(P.E.HRES[1]), kLowerHalf, upper);
    write_row(P, row);

    if (!report::page_pause(P, lines, 2)) return;
    T += DT;
    if (report::quit_key_waiting(P)) return;
  } while (T < 24 * (P.DEND.JD - P.DCUR.JD + 1));

  write_row(P, L.bottom);
  report::closing_prompt(P);
  if (P.PRTFLG == 1) report::form_feed(P);
}
