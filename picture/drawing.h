// The pictures' drawing as the module korvel-pictures.so hands it to the
// program that opens it: the drawing needs cairo and, through it, fonts,
// images and X's libraries, which the programs load only for a command that
// draws (picture/on_demand.cpp) rather than at every start.
#pragma once
#include <string>
#include <vector>

#include "picture/calendar.h"
#include "picture/picture.h"

namespace picture {

struct Drawing {
  // The version of the build the module comes from: a module of another
  // build is refused, its types may differ from the program's.
  const char* version;
  std::string (*render)(const Curve& c, Format f, int width, int height);
  std::string (*calendar_svg)(const CalendarMonth& month);
  std::string (*calendar_pdf)(const std::vector<CalendarMonth>& months);
};

inline constexpr const char* kDrawingModule = "korvel-pictures.so";
inline constexpr const char* kDrawingSymbol = "korvel_pictures_drawing";

}  // namespace picture

// The module's one exported name (kDrawingSymbol).
extern "C" const picture::Drawing korvel_pictures_drawing;
