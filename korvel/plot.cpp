// The character plot of the predicted curve (TIDEPLOT): time runs down the
// page, two samples per text row drawn with half blocks, the value across
// columns 9 to 79 on a labelled grid chosen by NICESTEP.
#include <cmath>
#include <string>

#include "base/failure.h"
#include "base/format.h"
#include "base/numbers.h"
#include "base/places.h"
#include "korvel/header.h"
#include "engine/plotscale.h"
#include "korvel/report_io.h"
#include "korvel/reports.h"

namespace {

// Code page 437 line and block characters.
constexpr char kVert = char(179), kHoriz = char(196), kLeftTee = char(195), kRightTee = char(180);
constexpr char kCross = char(197), kTopLeft = char(218), kTopRight = char(191);
constexpr char kDownTee = char(194), kBottomLeft = char(192), kBottomRight = char(217);
constexpr char kUpTee = char(193), kDoubleVert = char(186), kDoubleCross = char(215);
constexpr char kDoubleDownTee = char(210), kDoubleUpTee = char(208);
constexpr char kUpperHalf = char(223), kLowerHalf = char(220), kFullBlock = char(219);

// Puts c at 1-based column col of a row text.
void put(std::string& row, int col, char c) { row[static_cast<size_t>(col - 1)] = c; }

// The five line texts of the plot.
struct Lines {
  std::string label, plain, tick, top, bottom;
};

Lines make_lines(const PlotScale& sc, const DATEREC& DCUR) {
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
  const std::string hh = con::two_digit_text(hours), mm = con::two_digit_text(minutes);
  const std::string start_text = hh + ":" + mm + ":" + con::two_digit_text(seconds);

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
  const PlotScale sc = make_scale(AB, P.STATION.Z0);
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
