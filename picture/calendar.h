// A tide calendar drawn as pages: a month a page, a box a day with its
// lines (the highs and lows, and whatever else the caller gives), as an SVG
// picture (one month) or a PDF document (a page each). Knows nothing of
// tides: the caller writes the lines.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace picture {

struct CalendarMonth {
  std::string heading;  // the station, at the top left
  std::string title;    // "January 2027"
  std::string legend;   // what the lines mean, under the heading
  int first_weekday = 0;  // of the 1st: 0 Sunday
  int days = 0;
  // The dates of the month in order, when they are not 1 to days (October
  // 1582: 1 to 4, then 15 to 31, each in the weekday after the one before).
  std::vector<int> numbers;
  std::map<int, std::vector<std::string>> lines;  // by day of the month
  std::string credit;   // the credit the data's licence asks for, at the foot; empty for none
};

// The first month as an SVG picture of 1100 x 850 pixels.
std::string calendar_svg(const CalendarMonth& month);
// Every month as a page of a PDF document, US letter landscape.
std::string calendar_pdf(const std::vector<CalendarMonth>& months);

}  // namespace picture
