// Calendar and dates: date records, Julian days in the Gregorian and Julian
// calendars (chosen by the reform date when asked), date texts and times of
// day. Pure computation.
#pragma once
#include <cstdint>
#include <string>

struct DATEREC {
  int16_t YR = 0;
  int16_t MO = 0;
  int16_t DA = 0;
  int16_t LEAP = 0;
  std::string DATESTR;  // 11 characters: " 1996/06/15"
  double JD = 0;        // x.5 is 0 h of the date
  std::string DOW;      // "SU" ... "SA"
  std::string CAL;      // "GRG", "JUL", anything else: choose by date
};

// Days of a common year before month m (1..13).
inline constexpr int CUMDAY[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
inline constexpr const char* WDAY[8] = {"", "SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// First Gregorian day, 1582-10-15.
inline constexpr double kReformJD = 2299160.5;

// From YR, MO, DA (any values: month 13 is January of the next year, day 0
// the last of the month before) and CAL to JD, the Julian day of 0 h of the
// date: whole 400-, 100-, 4- and 1-year cycles counted from 1 January AD 1
// of the calendar (JD 1721425.5 Gregorian, 1721423.5 Julian). A CAL other
// than "GRG" or "JUL" is chosen by the date, Julian before 1582-10-15. Then
// JDTODATE.
// Years beyond 16 bits throw con::Failure(6).
void DATETOJD(DATEREC& d);
// From JD and CAL to every other field: the date of the instant JD in the
// calendar CAL (the same cycles taken apart), chosen by the reform date when
// CAL is neither "GRG" nor "JUL"; JD keeps its fraction.
void JDTODATE(DATEREC& d);
// Hours and minutes of the time of day of JD, four digits ("0000" .. "2400").
std::string TIMESTR(const DATEREC& d);
// YR, MO, DA from the text of DATESTR ("1996/6/15", "1996/5", "1996"), then
// DATETOJD. Numbers beyond 16 bits throw con::Failure(6).
void PARSEDATE(DATEREC& d);
