// picture::render, calendar_svg and calendar_pdf for the programs: the
// module korvel-pictures.so is opened at the first picture a process draws
// (found by base::find_module), so that a command that draws nothing never
// loads cairo and the libraries that come with it.
#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>

#include "base/installed_data.h"
#include "picture/drawing.h"

namespace picture {

namespace {

const Drawing& load() {
  const base::ModuleSearch search = base::find_module(kDrawingModule);
  if (!search.found) {
    std::string places;
    for (const auto& folder : search.looked_in) places += (places.empty() ? "" : ", ") + folder.string();
    throw std::runtime_error(std::string("cannot draw: the pictures' module ") + kDrawingModule + " is not installed" +
                             (places.empty() ? std::string() : " (looked in " + places + ")"));
  }
  const std::string file = search.found->string();
  // Kept open for the rest of the process: the drawing library keeps its
  // fonts in caches of its own.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw std::runtime_error(std::string("cannot draw: ") + dlerror());
  const auto* drawing = static_cast<const Drawing*>(dlsym(handle, kDrawingSymbol));
  if (!drawing) throw std::runtime_error("cannot draw: " + file + " is not the pictures' module");
  if (std::string(drawing->version) != KORVEL_VERSION)
    throw std::runtime_error("cannot draw: " + file + " is of version " + drawing->version + ", the program of " +
                             KORVEL_VERSION);
  return *drawing;
}

// Opened once for every thread; a failure is told at each picture asked for.
const Drawing& drawing() {
  static std::mutex mutex;
  static const Drawing* loaded = nullptr;
  const std::lock_guard<std::mutex> lock(mutex);
  if (!loaded) loaded = &load();
  return *loaded;
}

}  // namespace

std::string render(const Curve& c, Format f, int width, int height) { return drawing().render(c, f, width, height); }

std::string calendar_svg(const CalendarMonth& month) { return drawing().calendar_svg(month); }

std::string calendar_pdf(const std::vector<CalendarMonth>& months) { return drawing().calendar_pdf(months); }

}  // namespace picture
