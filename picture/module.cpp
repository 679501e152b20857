// The module korvel-pictures.so: the drawing of picture/render.cpp and
// picture/calendar.cpp behind the one table the program looks up.
#include "picture/drawing.h"

extern "C" __attribute__((visibility("default"))) const picture::Drawing korvel_pictures_drawing{
    KORVEL_VERSION, &picture::render, &picture::calendar_svg, &picture::calendar_pdf};
