// The prediction reports: the highs-and-lows table (HILOTAB, HILOHDR,
// HILOLINE), the hourly table (HOURTAB), the values at given times
// (GIVENTAB) and the extreme search (EXTSRCH). Their shared pieces are in
// report_io.cpp, the plot in plot.cpp, the finder in engine/finder.cpp.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "base/format.h"
#include "base/numbers.h"
#include "console/answers.h"
#include "base/places.h"
#include "korvel/header.h"
#include "engine/finder.h"
#include "engine/records.h"
#include "engine/search.h"
#include "korvel/report_io.h"
#include "korvel/reports.h"


using report::Both;

namespace {

// Hours from 0 h of DCUR to the end of the end date.
double hours_to_range_end(const Program& P) { return 24.0 * (P.DEND.JD - P.DCUR.JD + 1.0); }

// The day row's opening text: the date, a space and the weekday.
std::string day_text(const DATEREC& d) { return d.DATESTR + " " + d.DOW; }

}  // namespace

// ---------------------------------------------------------------------------
// Highs and lows.

void HILOHDR(Program& P) {
  con::Console& C = P.CON;
  C.cls();
  PRTHDR(P, 4, 0);
  C.locate(7, 1);
  C.text(report::date_range_line(P)).nl();
  C.locate(11, 20);
  C.text("PRINT " + P.SETTINGS.EXTWORD);
  P.PRTFLG = con::ask_yes_no(C, " (Y/N) ?  ", {.question = false, .stay = true}) ? 1 : 0;

  report::start_report_page(P, 10, report::kQuitHint);

  const bool tide = P.STATION.KTIDTYP == 0;
  const std::string heading =
      tide ? " YEAR MO DA        TIME  HT.      TIME  HT.      TIME  HT.      TIME  HT."
           : " YEAR MO DA        TIME  CURR.    TIME  CURR.    TIME  CURR.    TIME  CURR.";
  std::string units_line(19, ' ');
  for (int i = 0; i < 4; ++i) units_line += "HHMM  " + P.SETTINGS.UNITLBL + "    ";
  const std::string title = P.SETTINGS.EXTWORD + " IN " + P.SETTINGS.UNITLBL;

  C.text(title).nl().nl();
  C.text(heading).nl();
  C.text(units_line).nl().nl();

  if (P.PRTFLG == 1 && P.SETTINGS.OUTFMT != 2) {
    con::OutChan& O = P.OUTCHAN;
    O.text(title).zone().ch(10).zone().ch(10).zone().ch(13).nl();
    O.text(heading).nl();
    O.text(units_line).ch(10).zone().ch(13).nl();
  }
}

void HILOLINE(Program& P, double time, DATEREC& row, int mode) {
  Both out(P, P.PRTFLG > 0);
  if (mode == -1) {
    out.text(day_text(row));
    return;
  }

  // Half a minute added so that the cut to whole minutes rounds.
  double tod = time - (row.JD - P.DCUR.JD) * 24.0 + static_cast<double>(0.00833f);
  if (tod > 24.0) {
    tod -= 24.0;
    row.DA = static_cast<int16_t>(row.DA + 1);
    DATETOJD(row);
    if (mode != 2) {
      if (row.DOW == "SU") out.nl();
      out.nl().text(day_text(row));
    }
    P.ROWCNT = 0;
  }

  const double hours = std::floor(tod);
  const double minutes = std::floor((tod - hours) * 60.0);
  const std::string hhmm = con::two_digit_text(hours) + con::two_digit_text(minutes);
  const double value = P.E.HRES[1];

  if (mode == 2) {
    out.text(row.DATESTR).text(" " + hhmm + " ").pic("####.##", {value}).nl();
    return;
  }

  P.ROWCNT = static_cast<int16_t>(P.ROWCNT + 1);
  if (P.ROWCNT > 4 && P.ROWCNT % 4 == 1) out.nl().skip(14);
  out.skip(P.STATION.KTIDTYP == 3 ? 3 : 5).text(hhmm);
  if (mode == 0) out.pic(P.STATION.UNITS == "METRIC" ? "###.##" : "####.#", {value});
  if (P.STATION.KTIDTYP == 3) out.pic("####", {P.E.HRES[3]});
}

void HILOTAB(Program& P) {
  HILOHDR(P);
  P.ROWCNT = 0;
  int lines = 13;
  P.ROWDATE = P.DCUR;
  P.E.THRS = 0;
  if (P.SETTINGS.OUTFMT != 2) HILOLINE(P, 0, P.ROWDATE, -1);

  HGHTCALC(P);
  int EXTSGN = -con::sign_of(P.E.HRES[2]);
  const double reach = P.DEND.JD + 1.0 + report::kFinderReachDays;
  do {
    if (!find_next_extreme(curve(P), EXTSGN, reach)) break;
    HILOLINE(P, P.E.THRS, P.ROWDATE, P.SETTINGS.OUTFMT);
    if (P.ROWCNT % 4 == 1 && !report::page_pause(P, lines, 4)) return;
    EXTSGN = -EXTSGN;
    if (report::quit_key_waiting(P)) return;
  } while (P.E.THRS < hours_to_range_end(P));

  if (P.PRTFLG == 1) report::form_feed(P);
  report::closing_prompt(P);
}

// ---------------------------------------------------------------------------
// Hourly values.

namespace {

void open_hour_table_day(Program& P) {
  Both(P, P.PRTFLG == 1).nl().text(day_text(P.ROWDATE));
}

}  // namespace

void HOURTAB(Program& P) {
  con::Console& C = P.CON;
  P.PRTFLG = report::ask_print_under_header(
      P, "PRINT HOURLY " + P.SETTINGS.QTYWORD + " (Y/N) ?  ");
  report::start_report_page(P, 10, report::kQuitHint);

  const std::string title = P.SETTINGS.QTYWORD + " IN " + P.SETTINGS.UNITLBL;
  C.text(title).nl().nl();

  const bool rows = P.SETTINGS.OUTFMT != 2;
  Both out(P, P.PRTFLG == 1);
  if (rows) {
    C.text(" YEAR MO DA");
    if (out.printing()) {
      P.OUTCHAN.text(title).zone().ch(10).zone().ch(10).zone().ch(10).zone().ch(13).nl();
      P.OUTCHAN.text(" YEAR MO DA");
    }
    for (int group = 0; group < 4; ++group) {
      out.tab(21);
      for (int hour = 0; hour < 6; ++hour) out.pic("## HRS   ", {double(group * 6 + hour)});
    }
    out.nl();
  }

  int lines = 15;
  P.E.THRS = 0;
  P.ROWDATE = P.DCUR;
  if (rows) open_hour_table_day(P);

  do {
    for (int group = 0; group < 4; ++group) {
      if (rows) out.tab(19);
      for (int hour = 0; hour < 6; ++hour) {
        HGHTCALC(P);
        if (rows) {
          out.pic("####.#   ", {P.E.HRES[1]});
        } else {
          HILOLINE(P, P.E.THRS, P.ROWDATE, 2);
        }
        P.E.THRS += 1.0;
      }
      if (!report::page_pause(P, lines, 6)) return;
    }
    out.nl();
    P.ROWDATE.DA = static_cast<int16_t>(P.ROWDATE.DA + 1);
    DATETOJD(P.ROWDATE);
    if (P.E.THRS < hours_to_range_end(P) && rows) open_hour_table_day(P);
  } while (P.E.THRS < hours_to_range_end(P));

  if (P.PRTFLG == 1 && rows) report::form_feed(P);
  report::closing_prompt(P);
}

// ---------------------------------------------------------------------------
// Values at given times.

namespace {

// The column heading of the values report, from the cursor's line.
void given_heading(con::Printer& out) {
  out.tab(13).text(" YYYY/MM/DD/HHMM.MM").tab(36).text("HT/CUR").tab(46).text("RATE").tab(56).text(
      "ACCEL.");
}

// GIVENDT is " YYYY/MM/DD/HHMM.MM": the date text, "/", the hour, the
// minutes and hundredths.
void write_given_time(std::string& GIVENDT, int hour, double minutes) {
  const std::string hh = con::two_digit_text(hour);
  const int hundredths = con::to_int16(minutes * 100.0, kPlaceGivenTime);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", hundredths);
  const std::string mm(digits);
  GIVENDT.replace(12, 2, hh);
  GIVENDT.replace(14, 2, mm.substr(mm.size() - 4, 2));
  GIVENDT.replace(17, 2, mm.substr(mm.size() - 2, 2));
}

}  // namespace

void GIVENTAB(Program& P) {
  con::Console& C = P.CON;
  P.PRTFLG = report::ask_print_under_header(P, "PRINT " + P.SETTINGS.QTYWORD + " (Y/N) ?  ");

  C.nl().skip(15).text("HEIGHT/CURRENT FOR SINGLE TIMES").nl();
  C.skip(15).text("OR MULTIPLE TIMES AT FIXED INTERVALS (S/M) ? ");
  const std::string mode = con::answer_letter(C.linedit("S"));
  C.nl();
  if (con::is_quit_or_esc_key(mode)) return;

  double interval = 0;
  int repetitions = 1;
  const bool series = mode == "M";
  if (series) {
    C.nl().skip(15);
    interval = C.input_number("INTERVAL IN MINUTES AND DECIMALS = ", {.question = false});
    C.nl().skip(15);
    const auto values = C.input("NUMBER OF REPETITIONS            = ", "i", {.question = false});
    repetitions = static_cast<int>(std::get<double>(values.at(0)));
    if (repetitions < 1) repetitions = 1;
  }

  report::start_report_page(P, 19, "ENTER 'Q' OR 'Esc' TO PAUSE OR QUIT.");
  const std::string title = P.SETTINGS.QTYWORD + " IN " + P.SETTINGS.UNITLBL;
  C.text(title).nl().nl().nl();
  given_heading(C);
  C.nl().nl();
  if (P.PRTFLG > 0) {
    con::OutChan& O = P.OUTCHAN;
    O.text(title).ch(10).zone().ch(10).zone().ch(10).zone().ch(13).nl();
    given_heading(O);
    O.ch(10).zone().ch(13).nl();
  }

  std::string GIVENDT = P.DCUR.DATESTR + "/0000.00";
  for (;;) {
    C.text("DATE/TIME = ");
    GIVENDT = C.linedit(GIVENDT);
    // Del in the field editor shortens the text; the hour and minutes are
    // read from, and written back to, fixed places of the whole field.
    if (GIVENDT.size() < 19) GIVENDT.resize(19, ' ');
    if (con::is_quit_or_esc_key(GIVENDT)) {
      if (P.PRTFLG == 1) report::form_feed(P);
      return;
    }

    P.ROWDATE.DATESTR = GIVENDT.substr(0, 11);
    P.ROWDATE.CAL = "XXX";
    PARSEDATE(P.ROWDATE);
    int hour = con::to_int16(con::number_from_text(GIVENDT.substr(12, 2), kPlaceGivenTime), kPlaceGivenTime);
    double minutes = con::number_from_text(GIVENDT.substr(14, 5), kPlaceGivenTime);

    for (int rep = 0; rep < repetitions; ++rep) {
      C.tab(13).text(GIVENDT);
      P.E.THRS = (P.ROWDATE.JD - P.DCUR.JD) * 24.0 + hour + minutes / 60.0;
      HGHTCALC(P);
      const double* HRES = P.E.HRES;
      C.tab(36).pic("###.##", {HRES[1]}).tab(44).pic("###.###", {HRES[2]});
      C.tab(54).pic("###.###", {HRES[3]}).nl();
      if (P.PRTFLG > 0) {
        P.OUTCHAN.text("DATE/TIME = ").tab(13).text(GIVENDT).tab(36).pic("##.##", {HRES[1]});
        P.OUTCHAN.tab(44).pic("###.###", {HRES[2]}).tab(54).pic("###.###", {HRES[3]}).nl();
      }

      if (series) {
        if (report::next_given_time(P.ROWDATE, hour, minutes, interval)) GIVENDT.replace(0, 11, P.ROWDATE.DATESTR);
        write_given_time(GIVENDT, hour, minutes);
      }

      if (con::is_quit_or_esc_key(C.poll_key())) break;
    }
  }
}

// ---------------------------------------------------------------------------
// Extreme search.

namespace {

// A record as the search shows it: its label, value and where it was met.
struct Record {
  std::string label;
  double value;
  std::string where;
};

void write_record(con::Printer& out, const Record& r, const std::string& UNITLBL) {
  out.text(r.label).pic("+##.##  ", {r.value}).pic("\\       \\", {UNITLBL}).text(r.where).nl();
}

}  // namespace

void EXTSRCH(Program& P) {
  con::Console& C = P.CON;
  C.cls();
  PRTHDR(P, 4, 0);
  C.locate(7, 1);
  std::string each_new;
  if (con::ask_yes_no(C, "PRINT RESULTS (Y/N) ? ", {.question = false})) {
    P.PRTFLG = 2;
    C.nl();
    const std::string answer =
        C.input_text("PRINT EACH NEW EXTREME (Y/N) ?  ", {.question = false});
    each_new = con::answer_letter(answer);
  } else {
    P.PRTFLG = 0;
  }
  const bool printing = P.PRTFLG > 0;
  const bool print_each = printing && each_new == "Y";

  C.cls();
  PRTHDR(P, 4, P.PRTFLG);
  C.locate(7, 1);
  C.text(report::date_range_line(P)).nl();
  if (printing) P.OUTCHAN.text(report::date_range_line(P)).nl().nl();
  C.locate(25, 10);
  C.text("PRESS 'Q' TO STOP SEARCH");

  const bool tide = P.STATION.KTIDTYP == 0;
  ExtremeRecords records;
  Record high{tide ? "EXTREME HIGH  = " : "EXTREME FLOOD = ", records.high, P.DCUR.DATESTR};
  Record low{tide ? "EXTREME LOW   = " : "EXTREME EBB   = ", records.low, P.DCUR.DATESTR};
  Record range{"EXTREME RANGE = ", records.range, P.DCUR.DATESTR};
  P.ROWDATE = P.DCUR;
  P.E.THRS = 0;

  const std::string& UNITLBL = P.SETTINGS.UNITLBL;
  const auto show = [&](const Record& r, int row, bool on_paper) {
    C.locate(row, 1);
    write_record(C, r, UNITLBL);
    if (on_paper) write_record(P.OUTCHAN, r, UNITLBL);
  };
  show(high, 11, false);
  show(low, 13, false);
  show(range, 15, false);
  C.locate(18, 1);
  C.text("EXTREME RANGE COMPUTED BETWEEN CONSECUTIVE TIDES");

  HGHTCALC(P);
  records.previous = P.E.HRES[1];
  // The range is walked in pieces on every core, ahead of the screen; the
  // extremes come out in time order as one walk would give them.
  ExtremeSearch search(P.STATION, P.DCUR,
                       {.end_jd = P.DEND.JD,
                        .limit_jd = P.DEND.JD + report::kFinderReachDays,
                        .dsthrs = P.SETTINGS.DSTHRS,
                        .threads = P.SEARCH_THREADS});

  // The keyboard is looked at before each extreme rather than after it, so
  // a Q typed before the search begins stops it with the initial records.
  double shown_day = std::nan("");
  while (!report::quit_key_waiting(P)) {
    const std::optional<FoundExtreme> found = search.next();
    if (!found) break;
    // Several extremes fall on a day: its date, and the line that shows it,
    // are made once a day (the date of an instant depends on its day alone).
    const double day = std::floor(found->jd + 0.5);
    P.ROWDATE.JD = found->jd;
    if (day != shown_day) {
      shown_day = day;
      JDTODATE(P.ROWDATE);
      C.locate(9, 1);
      C.text("CHECKING " + P.ROWDATE.DATESTR).nl();
    }

    const RecordsSet set = note_extreme(records, found->hres[1]);
    const auto take = [&](Record& r, double value, int row) {
      r.value = value;
      r.where = P.ROWDATE.DATESTR + "  " + TIMESTR(P.ROWDATE);
      show(r, row, print_each);
    };
    if (set.high) take(high, records.high, 11);
    if (set.low) take(low, records.low, 13);
    if (set.range) take(range, records.range, 15);
    if (P.ROWDATE.JD >= P.DEND.JD) break;
  }
  P.EVALUATIONS += search.evaluations();

  if (printing) {
    con::OutChan& O = P.OUTCHAN;
    O.nl().nl();
    write_record(O, high, UNITLBL);
    O.nl();
    write_record(O, low, UNITLBL);
    O.nl();
    write_record(O, range, UNITLBL);
    O.nl().nl();
    O.text("EXTREME RANGE COMPUTED BETWEEN CONSECUTIVE TIDES").ch(12).nl();
  }
  C.locate(25, 10);
  C.text("PRESS ANY KEY TO RETURN TO MENU");
  C.wait_key();
}
