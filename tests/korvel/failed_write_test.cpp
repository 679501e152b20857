// Writes that fail part-way, as on a full disk, lose nothing: the file the
// program writes stays as it was (byte for byte), no temporary file is left,
// the user sees the program's own failure message, and a station list line
// is never added for a station file that was not written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/scripted.h"
#include "korvel/menu.h"
#include "korvel/state.h"
#include "session.h"
#include "stationfile/stationfile.h"
#include "tests/file_size_limit.h"

namespace {

using testing_support::folder_snapshot;
using testing_support::WorkDir;

using testing_support::error_row;

// A folder with BOSTON as the default station, SEATTLE and the station list.
class FailedWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    wd.copy_station("BOSTON.TD4", "DEFAULT.TD4");
    wd.copy_station("BOSTON.TD4");
    wd.copy_station("SEATTLE.TD4");
    wd.copy_station("STALIST.T&C");
  }
  // The korvel program on a key script in this folder, under the file size limit.
  testing_support::ProgramResult run_korvel(const std::string& keys, rlim_t limit, bool caller_ignores_signal = true) {
    wd.write("keys.txt", keys);
    testing_support::ProgramRun run;
    run.folder = wd.path();
    run.argv = {KORVEL_BINARY};
    run.env = {{"KORVEL_SCRIPT", "keys.txt"}, {"KORVEL_TODAY", "2027-01-01"}};
    run.file_size_limit = limit;
    run.ignore_size_signal = caller_ignores_signal;
    return testing_support::run_program(run);
  }
  WorkDir wd;
};

// Menu G with SEATTLE: DEFAULT.TD4 cannot be written whole. The failure
// trap reports a full disk at the place of that write; the signal of the
// limit is ignored by the program itself, whatever its caller does.
TEST_F(FailedWrite, DefaultStationCutShortKeepsTheOldDefault) {
  const auto before = folder_snapshot(wd.path());
  for (bool caller_ignores_signal : {true, false}) {
    const auto result = run_korvel("xxxG\nQSEATTLE.TD4\n", 512, caller_ignores_signal);
    EXPECT_EQ(result.signal, 0) << "ended by a signal";
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.out.find(error_row(61, 2310)), std::string::npos) << result.out;
    auto after = folder_snapshot(wd.path());
    after.erase("keys.txt");
    auto expected = before;
    expected.erase("keys.txt");
    EXPECT_EQ(after, expected) << "DEFAULT.TD4 changed or a temporary file is left";
  }
}

// Menu K to a file that holds an earlier report, then the highs and lows
// printed: the write cut short ends the program through the trap at the
// place of the printed output's writes; the earlier report stays whole.
TEST_F(FailedWrite, PrintedOutputCutShortKeepsWhatTheFileHeld) {
  const std::string earlier = "EARLIER REPORT\r\n";
  wd.write("OUT.TXT", earlier);
  wd.write("keys.txt", "");
  const auto before = folder_snapshot(wd.path());
  const auto result = run_korvel("xxxK\nF\nOUT.TXT\n4\nA\nY\n" + std::string(20, 'x'), earlier.size() + 200);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.out.find(error_row(61, 1420)), std::string::npos) << result.out;
  const std::string printed = wd.read("OUT.TXT");
  EXPECT_EQ(printed.rfind(earlier, 0), 0u) << "the earlier report was changed";
  EXPECT_EQ(printed.size(), earlier.size() + 200) << "the output stops at the limit";
  auto after = folder_snapshot(wd.path());
  auto expected = before;
  for (const char* changed : {"OUT.TXT", "keys.txt"}) {
    after.erase(changed);
    expected.erase(changed);
  }
  EXPECT_EQ(after, expected);
}

// Menu H, in the program itself: the file size limit is lowered once the
// dialogue reaches a prompt, so that the file name's own check (a scratch
// file of 4096 bytes) passes and the writing of the station is what fails.
class LimitAtPrompt : public con::ScriptedBackend {
 public:
  LimitAtPrompt(const std::string& script, std::string prompt, rlim_t bytes)
      : con::ScriptedBackend(script), prompt_(std::move(prompt)), bytes_(bytes) {}
  std::string wait_key(const con::Screen& screen) override {
    if (!limit_) {
      for (const std::string& row : con::screen_rows(screen)) {
        if (row.find(prompt_) != std::string::npos) limit_.emplace(bytes_);
      }
    }
    return con::ScriptedBackend::wait_key(screen);
  }
  bool limited() const { return limit_.has_value(); }

 private:
  std::string prompt_;
  rlim_t bytes_;
  std::optional<testing_support::FileSizeLimit> limit_;
};

struct StationWrite {
  const char* name;     // the case
  const char* base;     // the new station's file name
  rlim_t limit;         // bytes
  size_t list_size;     // the station list made this long first, 0: as bundled
  std::string after;    // keys after the save
  const char* message;  // the program's message
  bool station_written;
};

void PrintTo(const StationWrite& c, std::ostream* os) { *os << c.name; }

class FailedStationWrite : public FailedWrite, public ::testing::WithParamInterface<StationWrite> {};

TEST_P(FailedStationWrite, LosesNothingAndAddsNoLineForAFileNotWritten) {
  const StationWrite& c = GetParam();
  if (c.list_size > 0) {
    std::string list = wd.read("STALIST.T&C");
    ASSERT_LT(list.size() + 2, c.list_size);
    list += std::string(c.list_size - list.size() - 2, 'P') + "\r\n";
    wd.write("STALIST.T&C", list);
  }
  const auto before = folder_snapshot(wd.path());
  setenv("KORVEL_PRINTER", "/dev/null", 1);
  const std::string keys = std::string("xxx") + "H\nTEST TIDE\n" + c.base + "\nNOTES\nCOMMENT\n\nY\nH\n" +
                           "T\nE\n1.5\nM2\n1.0\n20\nQQQ\nY\nN\n" + c.after + "Q\n";
  LimitAtPrompt backend(keys, "ADD INFERRED CONSTITUENTS", c.limit);
  con::Console console(backend);
  Program program(console, "", {2027, 1, 1});
  int status = -2;
  try {
    status = KORVEL_MAIN(program);
  } catch (const con::KeysExhausted&) {
  }
  unsetenv("KORVEL_PRINTER");
  ASSERT_TRUE(backend.limited()) << "the dialogue never reached the prompt";
  EXPECT_EQ(status, 0);
  bool shown = false;
  for (const con::ScreenRows& rows : backend.waits())
    for (const std::string& row : rows) shown = shown || row.find(c.message) != std::string::npos;
  EXPECT_TRUE(shown) << c.message;

  auto after = folder_snapshot(wd.path());
  const std::string station_file = std::string(c.base) + ".TD4";
  if (c.station_written) {
    ASSERT_EQ(after.count(station_file), 1u);
    std::istringstream in(after[station_file]);
    EXPECT_EQ(sf::read_station(in).STANAME.substr(0, 9), "TEST TIDE");
    after.erase(station_file);
  }
  EXPECT_EQ(after, before) << "a file changed, or a temporary file or a list line was left";
}

INSTANTIATE_TEST_SUITE_P(
    MenuH, FailedStationWrite,
    ::testing::Values(
        // Over the existing BOSTON.TD4: the save's re-prompt, then QQ.
        StationWrite{"StationFileCutShort", "BOSTON", 100, 0, "QQ\n",
                     "CANNOT CREATE DATA FILE BOSTON.TD4 - ENTER ANOTHER NAME OR 'QQ' TO QUIT", false},
        // The station file is written; the list, 40 bytes short of the limit,
        // cannot take the 81 bytes of its line.
        StationWrite{"ListLineCutShort", "NEWTIDE", 4096, 4096 - 40, "x",
                     "STATION LIST STALIST.T&C NOT UPDATED - PRESS ANY KEY TO CONTINUE", true}),
    [](const ::testing::TestParamInfo<StationWrite>& p) { return std::string(p.param.name); });

}  // namespace
