// Pieces shared by the prediction reports: writing the same items on the
// screen and on the printed-output channel, the print question, the report
// page with its row-25 hint, the page pause, the keyboard check between rows
// and the closing prompt.
#pragma once
#include "engine/series.h"  // next_given_time, kFinderReachDays
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/format.h"
#include "console/printer.h"
#include "korvel/state.h"

namespace report {

// Writes each item on the screen and, when paper is set, on OUTCHAN too.
class Both {
 public:
  Both(Program& P, bool printing) : screen_(P.CON), paper_(printing ? &P.OUTCHAN : nullptr) {}

  Both& text(std::string_view s);
  Both& ch(unsigned char c);
  Both& pic(std::string_view picture, std::initializer_list<con::PicValue> values);
  Both& skip(int n);
  Both& tab(int n);
  Both& nl();
  bool printing() const { return paper_ != nullptr; }

 private:
  con::Printer& screen_;
  con::Printer* paper_;
};

// The print question of the hourly table, the values report and the plot:
// a fresh screen with the header lines, two empty lines, 15 spaces and the
// question text, then the answer. Returns the print flag (1 or 0).
int16_t ask_print_under_header(Program& P, std::string_view question);

// Clears the screen, writes hint at row 25 from column hint_col, puts the
// cursor home and writes the header lines in the report's print mode.
void start_report_page(Program& P, int hint_col, std::string_view hint);

// The hint of the paging reports.
inline constexpr std::string_view kQuitHint = "TYPE 'Q' OR 'Esc' TO QUIT, ANY OTHER KEY TO CONTINUE.";

// Counts one more screen line. When the count reaches 24 on a report that
// is not printing, waits for a key: Q, q or Esc returns false (the report
// ends); any other key sets the count to restart and returns true.
bool page_pause(Program& P, int& lines, int restart);

// Polls the keyboard once; true when a key that upper-cases to "Q" waits.
bool quit_key_waiting(Program& P);

// Row 25 blanked, "PRESS ANY KEY TO CONTINUE." at column 27, then a key.
void closing_prompt(Program& P);

// The form feed that ends a printed report.
void form_feed(Program& P);

// "START DATE - ... END DATE - ..." of the tables and the search.
std::string date_range_line(const Program& P);

}  // namespace report
