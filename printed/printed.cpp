// The menu's reports without a terminal. The program is readied as a menu
// session leaves it before the command (station loaded, settings toggled,
// dates set, engine prepared for the start), the printed output goes to a
// file of its own, and the report's questions are answered from a key
// script: print yes, the values report's mode, interval, count and time,
// and a key for every "press any key" that follows.
#include "printed/printed.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "base/failure.h"
#include "base/places.h"
#include "console/console.h"
#include "console/scripted.h"
#include "console/screen.h"
#include "korvel/displays.h"
#include "korvel/header.h"
#include "korvel/reports.h"
#include "korvel/settings.h"
#include "korvel/state.h"
#include "korvel/station.h"

namespace reports {

namespace {

// Keys for the "press any key" waits after the answers: the closing
// prompts, and the pages of the constituent display (64 lines at most).
const std::string kSpareKeys(80, 'x');

// A file without a name for the printed output: made in the temporary
// folder and unlinked at once, so that nothing is left behind however the
// program ends. The channel opens it again through /proc/self/fd.
class CaptureFile {
 public:
  CaptureFile() {
    std::string name = (std::filesystem::temp_directory_path() / "korvel-print-XXXXXX").string();
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) con::throw_errno(errno, kPlaceBatchPrint);
    ::unlink(name.c_str());
  }
  ~CaptureFile() { ::close(fd_); }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  std::string name() const { return "/proc/self/fd/" + std::to_string(fd_); }
  std::string contents() const {
    std::string bytes;
    char buffer[1 << 16];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) con::throw_errno(errno, kPlaceBatchPrint);
      if (n == 0) return bytes;
      bytes.append(buffer, static_cast<size_t>(n));
      at += n;
    }
  }

 private:
  int fd_ = -1;
};

// The values report's DATE/TIME field for the job's first time:
// " YYYY/MM/DD/HHMM.MM", the minutes to hundredths.
std::string given_time_field(const Job& job) {
  long long hundredths = std::llround(job.at_minutes * 100);
  if (hundredths > 5999) hundredths = 5999;
  char text[48];
  std::snprintf(text, sizeof text, "/%02d%02lld.%02lld", job.at_hour, hundredths / 100, hundredths % 100);
  return job.at_date.DATESTR + text;
}

std::string number_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The answers to the report's questions, in the key-script notation.
std::string answers(const Job& job) {
  switch (job.report) {
    case Report::HighsLows:
    case Report::Hourly:
    case Report::Factors: return "Y\n" + kSpareKeys;
    case Report::Plot: return "Y\n" + number_text(job.sample_minutes / 60.0) + "\n" + kSpareKeys;
    case Report::Extremes: return std::string("Y\n") + (job.each_record ? "Y\n" : "N\n") + kSpareKeys;
    case Report::At: {
      std::string keys = "Y\n";
      keys += job.interval > 0 ? "M\n" + job.interval_text + "\n" + std::to_string(job.count) + "\n" : "S\n";
      return keys + given_time_field(job) + "\nQ\n";
    }
    case Report::Now:
    case Report::Events:
    case Report::Month:
    case Report::Datums: break;
  }
  throw std::logic_error("the value now has no printed form");
}

void run_report(Program& P, Report report) {
  switch (report) {
    case Report::HighsLows: HILOTAB(P); return;
    case Report::Hourly: HOURTAB(P); return;
    case Report::Plot: TIDEPLOT(P); return;
    case Report::At: GIVENTAB(P); return;
    case Report::Extremes: EXTSRCH(P); return;
    case Report::Factors: CONDSP(P); return;
    case Report::Now:
    case Report::Events:
    case Report::Month:
    case Report::Datums: break;
  }
  throw std::logic_error("the value now has no printed form");
}

}  // namespace

std::string printed_report(const Job& job) {
  con::ScriptedBackend backend(answers(job));
  con::Console console(backend);
  Program P(console, "", job.today);

  // Start-up: the tables, header line 1, the dates, the station.
  LOADTBL(P.E);
  set_title_line(P);
  P.DSTART = job.start;
  P.DEND = job.end;
  P.DCUR = P.DSTART;
  ASTROEL(P);
  install_station(P, job.station, job.file);
  CONPREP(P);

  // The settings, as menu I, J and K give them.
  if (job.clock.is_daylight()) {
    TOGDST(P);
  } else if (const std::string line = job.clock.header_line(); !line.empty()) {
    P.SETTINGS.DSTHRS = job.clock.dsthrs();
    P.HDRLINE[3] = line;
  }
  if (job.metric || (job.feet && P.STATION.UNITS == "METRIC")) TOGUNITS(P);
  if (job.one_per_line) P.SETTINGS.OUTFMT = 2;
  P.SEARCH_THREADS = job.search_threads;

  // As the menu readies the engine before each command.
  P.DCUR = P.DSTART;
  JDTODATE(P.DCUR);
  ASTROEL(P);
  CONPREP(P);

  const CaptureFile capture;
  P.OUTCHAN.open_append(capture.name(), kPlaceBatchPrint);
  try {
    run_report(P, job.report);
  } catch (const con::KeysExhausted&) {
    throw std::logic_error(std::string("the menu's report asked more questions than were answered"));
  }
  P.OUTCHAN.close();
  return capture.contents();
}

}  // namespace reports
