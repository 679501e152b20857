// The pieces the prediction reports share: writing on the screen and the
// printed output at once, the print question, the report page, the page
// pause, the keyboard check and the closing prompt.
#include "korvel/report_io.h"

#include <cmath>
#include <string>

#include "base/places.h"
#include "console/answers.h"
#include "korvel/header.h"

namespace report {

Both& Both::text(std::string_view s) {
  screen_.text(s);
  if (paper_) paper_->text(s);
  return *this;
}
Both& Both::ch(unsigned char c) {
  screen_.ch(c);
  if (paper_) paper_->ch(c);
  return *this;
}
Both& Both::pic(std::string_view picture, std::initializer_list<con::PicValue> values) {
  screen_.pic(picture, values);
  if (paper_) paper_->pic(picture, values);
  return *this;
}
Both& Both::skip(int n) {
  screen_.skip(n);
  if (paper_) paper_->skip(n);
  return *this;
}
Both& Both::tab(int n) {
  screen_.tab(n);
  if (paper_) paper_->tab(n);
  return *this;
}
Both& Both::nl() {
  screen_.nl();
  if (paper_) paper_->nl();
  return *this;
}

int16_t ask_print_under_header(Program& P, std::string_view question) {
  P.CON.cls();
  PRTHDR(P, 4, 0);
  P.CON.nl().nl().skip(15).text(question);
  return con::ask_yes_no(P.CON, "", {.question = false}) ? 1 : 0;
}

void start_report_page(Program& P, int hint_col, std::string_view hint) {
  P.CON.cls();
  P.CON.locate(25, hint_col);
  P.CON.text(hint);
  P.CON.locate(1, 1);
  PRTHDR(P, 4, P.PRTFLG);
}

bool page_pause(Program& P, int& lines, int restart) {
  ++lines;
  if (lines < 24 || P.PRTFLG != 0) return true;
  if (con::is_quit_or_esc_key(P.CON.wait_key())) return false;
  lines = restart;
  return true;
}

bool quit_key_waiting(Program& P) {
  return con::is_quit_key(P.CON.poll_key());
}

void closing_prompt(Program& P) {
  P.CON.locate(25, 1);
  P.CON.text(std::string(79, ' '));
  P.CON.locate(25, 27);
  P.CON.text("PRESS ANY KEY TO CONTINUE.");
  P.CON.wait_key();
}

void form_feed(Program& P) { P.OUTCHAN.ch(12).nl(); }

std::string date_range_line(const Program& P) {
  std::string line = "START DATE - " + P.DCUR.DATESTR + "    END DATE - " + P.DEND.DATESTR;
  if (P.DCUR.CAL == "JUL") line += "   JULIAN CALENDAR";
  return line;
}

}  // namespace report
