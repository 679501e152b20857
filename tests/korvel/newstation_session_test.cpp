// Menu H end to end: a station created from harmonic constants or from
// differences to a reference station, written, listed and loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "korvel/new_station.h"
#include "korvel/station.h"
#include "session.h"
#include "tests/file_size_limit.h"
#include "stationfile/stationfile.h"

namespace {

using testing_support::Session;
using testing_support::WorkDir;

using testing_support::kToMenu;

// The header dialogue of menu H: name, data file name, notes, comments, time
// zone, confirmation.
std::string header_keys(const std::string& name, const std::string& file, const std::string& zone) {
  return "H\n" + name + "\n" + file + "\nTEST NOTES\nTEST COMMENT\n" + zone + "\nY\n";
}

class NewStation : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KORVEL_PRINTER", (wd.path() / "PRINTER.OUT").c_str(), 1);
    wd.copy_station("BOSTON.TD4", "DEFAULT.TD4");
    wd.copy_station("BOSTON.TD4");
    wd.copy_station("STALIST.T&C");
  }
  void TearDown() override { unsetenv("KORVEL_PRINTER"); }

  std::unique_ptr<Session> session(const std::string& keys) {
    return std::make_unique<Session>(kToMenu + keys);
  }
  bool shown(const Session& s, const std::string& text) const {
    for (const con::ScreenRows& rows : s.backend.waits())
      for (const std::string& row : rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
  }
  std::string last_list_line() const {
    std::string list = wd.read("STALIST.T&C");
    EXPECT_GE(list.size(), 2u);
    EXPECT_EQ(list.substr(list.size() - 2), "\r\n");
    list.resize(list.size() - 2);
    return list.substr(list.rfind('\n') + 1);
  }

  WorkDir wd;
};

TEST_F(NewStation, CurrentFromHarmonicConstantsIsWrittenListedAndLoaded) {
  const std::string list_before = wd.read("STALIST.T&C");
  auto s = session(header_keys("TEST CURRENT", "TESTCUR", "") + "H\n" +
                   "C\nN\n45\n225\n0.1\n"
                   "M2\n1.5\n100\nS2\n0.3\n120\nK1\n0.2\n50\nQQQ\nY\nN\nQ\n");
  ASSERT_EQ(s->run(), 0);
  const Program& P = s->program;

  ASSERT_TRUE(std::filesystem::exists(wd.path() / "TESTCUR.CR4"));
  EXPECT_EQ(P.STATION.DATAFILE, "TESTCUR.CR4");

  // The list keeps its lines and ends with the new quoted name line.
  const std::string list = wd.read("STALIST.T&C");
  ASSERT_GT(list.size(), list_before.size());
  EXPECT_EQ(list.substr(0, list_before.size()), list_before);
  const std::string line = last_list_line();
  ASSERT_EQ(line.size(), 79u);  // the quotes and 77 characters
  ASSERT_EQ(line.front(), '"');
  ASSERT_EQ(line.back(), '"');
  const std::string name = line.substr(1, 77);
  EXPECT_EQ(name.substr(0, 12), "TEST CURRENT");
  EXPECT_EQ(name.substr(61, 3), "--(");
  EXPECT_EQ(name.substr(64, 11), "TESTCUR.CR4");
  EXPECT_EQ(name[75], ' ');
  EXPECT_EQ(name[76], ')');

  // The written file loads back to the values of the dialogue.
  std::istringstream in(wd.read("TESTCUR.CR4"));
  const Station r = sf::read_station(in);
  EXPECT_EQ(r.STANAME, name);
  EXPECT_EQ(r.STANOTES, "TEST NOTES");
  EXPECT_EQ(r.STACMNT, "TEST COMMENT");
  EXPECT_EQ(r.UNITS, "ENGLISH");  // kept from the station loaded before
  EXPECT_EQ(r.KTIDTYP, 1);
  EXPECT_DOUBLE_EQ(r.AZFLOOD, 45);
  EXPECT_DOUBLE_EQ(r.AZEBB, 225);
  EXPECT_DOUBLE_EQ(r.TZONE, 0);  // untouched template: nominal zone 0
  EXPECT_DOUBLE_EQ(r.Z0, 0.1);
  EXPECT_EQ(r.CLIST, (std::vector<int16_t>{1, 2, 4}));
  EXPECT_DOUBLE_EQ(r.AMP[1], 1.5);
  EXPECT_DOUBLE_EQ(r.EPOCH[1], 100);
  EXPECT_DOUBLE_EQ(r.AMP[4], 0.2);
  EXPECT_DOUBLE_EQ(r.EPOCH[4], 50);

  // The new station is the loaded one, with the date range as before.
  EXPECT_EQ(P.STATION.STANAME, name);
  EXPECT_EQ(P.STATION.CLIST.size(), 3u);
  EXPECT_DOUBLE_EQ(P.STATION.AMP[2], 0.3);
  EXPECT_DOUBLE_EQ(P.DEND.JD, P.DSTART.JD + 6);
  EXPECT_NE(P.HDRLINE[2].find("TEST CURRENT"), std::string::npos);
}

TEST_F(NewStation, PredictionRunsOnTheNewStationAtOnce) {
  auto s = session(header_keys("TEST CURRENT", "TESTCUR", "") + "H\n" +
                   "C\nN\n45\n225\n0.1\nM2\n1.5\n100\nQQQ\nY\nN\nQ\n");
  ASSERT_EQ(s->run(), 0);
  Program& P = s->program;
  P.E.THRS = 3;
  HGHTCALC(P);
  const double value = P.E.HRES[1];
  ASSERT_TRUE(std::isfinite(value));

  // The same as a program that loads the written file.
  Session fresh("");
  Program& Q = fresh.program;
  LOADTBL(Q.E);
  Q.DCUR = P.DCUR;
  std::istringstream in(wd.read("TESTCUR.CR4"));
  install_station(Q, sf::read_station(in), "TESTCUR.CR4");
  ASTROEL(Q);
  CONPREP(Q);
  Q.E.THRS = 3;
  HGHTCALC(Q);
  EXPECT_NEAR(Q.E.HRES[1], value, 1e-12);
  EXPECT_GT(std::fabs(value - 0.1), 1e-3);  // the M2 term is there
}

TEST_F(NewStation, PositionGivesTheNominalZoneAndLongNamesAreRefused) {
  // Name typed over the dashes, then the cursor moved right to the position
  // fields: latitude 42 21.5 N, longitude 071 03.0 W.
  std::string name = "BOSTON TEST";
  std::string right;
  for (int i = 0; i < 41 - 11; ++i) right += "{Right}";
  const std::string position = right + "42{Right}21{Right}5{Right}{Right}{Right}071{Right}03{Right}0";
  auto s = session("H\n" + name + position + "\nTOOLONGNAME\nBOSTEST\n\n\n\nQ\n" "Q\n");
  ASSERT_EQ(s->run(), 0);
  EXPECT_TRUE(shown(*s, "MAXIMUM OF 8 LETTERS IN DATA FILE NAME"));
  EXPECT_TRUE(shown(*s, "+5.00"));
  EXPECT_DOUBLE_EQ(s->program.STATION.TZONE, 5);
  EXPECT_EQ(s->program.STATION.DATAFILE, "BOSTEST");
  // "Q" wrote nothing.
  EXPECT_FALSE(std::filesystem::exists(wd.path() / "BOSTEST.TD4"));
}

TEST_F(NewStation, EditedNameLineKeepsSixtyOneCharacters) {
  for (const std::string edit : {"{Ins}{Ins}{Ins}AB", "{Del}{Del}{Del}AB"}) {
    auto s = session("H\n" + edit + "\nNAME\n\n\n\nQ\nQ\n");
    ASSERT_EQ(s->run(), 0) << edit;
    const std::string& name = s->program.STATION.STANAME;
    EXPECT_EQ(name.size(), 61u) << edit;
    EXPECT_EQ(name.substr(0, 2), "AB") << edit;
  }
}

TEST_F(NewStation, UncreatableDataFileNameIsAskedAgain) {
  const std::string list_before = wd.read("STALIST.T&C");
  auto s = session("H\nX\nNO/DIR\n\nGOOD\n\n\n\nQ\nQ\n");
  ASSERT_EQ(s->run(), 0);
  EXPECT_TRUE(shown(*s, "CANNOT CREATE DATA FILE - ENTER ANOTHER NAME"));
  EXPECT_EQ(s->program.STATION.DATAFILE, "GOOD");
  EXPECT_EQ(wd.read("STALIST.T&C"), list_before);
  // No scratch file stays behind.
  for (const auto& entry : std::filesystem::directory_iterator(wd.path()))
    EXPECT_EQ(entry.path().filename().string().find("$"), std::string::npos) << entry.path();
}

TEST_F(NewStation, QQAfterARefusedNameReturnsToTheMenuWritingNothing) {
  const auto before = testing_support::folder_snapshot(wd.path());
  auto s = session("H\nX\nNO/DIR\nQQ\nQ\n");
  ASSERT_EQ(s->run(), 0);
  EXPECT_TRUE(shown(*s, "CANNOT CREATE DATA FILE - ENTER ANOTHER NAME OR 'QQ' TO QUIT"));
  // "QQ" was taken as the way out, not as a name: the menu came back and Q ended it.
  EXPECT_EQ(s->screen()[23], std::string(15, ' ') + "SELECTION = Q");
  EXPECT_EQ(testing_support::folder_snapshot(wd.path()), before);
  EXPECT_EQ(s->program.STATION.DATAFILE, "DEFAULT.TD4");
  EXPECT_EQ(s->program.STATION.STANAME.substr(0, 6), "BOSTON");
}

TEST_F(NewStation, QQOutOfAReadOnlyFolderReturnsToTheMenuWritingNothing) {
  // The program as a user runs it, in a folder it may read but not write
  // (as root it runs as nobody, for whom the permissions hold).
  const std::filesystem::path folder = wd.path() / "readonly";
  std::filesystem::create_directory(folder);
  for (const char* file : {"DEFAULT.TD4", "BOSTON.TD4", "STALIST.T&C"})
    std::filesystem::copy_file(wd.path() / file, folder / file);
  wd.write("readonly/partway.txt", "xxxH\nX\nGOOD\n");
  wd.write("readonly/whole.txt", "xxxH\nX\nGOOD\nQQ\nQ\n");
  ASSERT_EQ(::chmod(wd.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  const auto before = testing_support::folder_snapshot(folder);
  testing_support::ProgramRun run;
  run.folder = folder;
  run.argv = {KORVEL_BINARY};
  run.env = {{"KORVEL_TODAY", "2027-01-01"}};
  run.unprivileged = true;

  // Up to the name: the refusal offers the way out.
  run.env.push_back({"KORVEL_SCRIPT", "partway.txt"});
  const auto partway = testing_support::run_program(run);
  EXPECT_EQ(partway.status, 3) << partway.err;
  EXPECT_NE(partway.out.find("CANNOT CREATE DATA FILE - ENTER ANOTHER NAME OR 'QQ' TO QUIT"), std::string::npos)
      << partway.out;

  // Then QQ: back at the menu, and Q ends the program normally.
  run.env.back().second = "whole.txt";
  const auto whole = testing_support::run_program(run);
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_NE(whole.out.find(std::string(15, ' ') + "SELECTION = Q"), std::string::npos) << whole.out;
  EXPECT_EQ(testing_support::folder_snapshot(folder), before);
  ::chmod(folder.c_str(), 0755);
}

TEST_F(NewStation, FailedWriteAsksForAnotherNameOrQuitsWritingNothing) {
  // A folder in the way of the station file makes the write fail.
  std::filesystem::create_directory(wd.path() / "INWAY.TD4");
  const std::string entry = "T\nE\n1.5\nM2\n1.0\n20\nQQQ\nY\nN\n";
  {
    auto s = session(header_keys("TEST TIDE", "INWAY", "") + "H\n" + entry + "OTHER\nQ\n");
    ASSERT_EQ(s->run(), 0);
    EXPECT_TRUE(shown(*s, "CANNOT CREATE DATA FILE INWAY.TD4 - ENTER ANOTHER NAME OR 'QQ' TO QUIT"));
    EXPECT_TRUE(std::filesystem::exists(wd.path() / "OTHER.TD4"));
    EXPECT_EQ(s->program.STATION.DATAFILE, "OTHER.TD4");
    EXPECT_EQ(last_list_line().substr(65, 13), "OTHER.TD4   )");
  }
  const std::string list_before = wd.read("STALIST.T&C");
  auto s = session(header_keys("TEST TIDE", "INWAY", "") + "H\n" + entry + "QQ\nQ\n");
  ASSERT_EQ(s->run(), 0);
  EXPECT_EQ(wd.read("STALIST.T&C"), list_before);
  // The station loaded before is back.
  EXPECT_EQ(s->program.STATION.DATAFILE, "DEFAULT.TD4");
  EXPECT_EQ(s->program.STATION.STANAME.substr(0, 6), "BOSTON");
  std::istringstream ref_in(wd.read("BOSTON.TD4"));
  EXPECT_EQ(s->program.STATION.CLIST, sf::read_station(ref_in).CLIST);
}

// The subordinate dialogue: the reference station is picked from the list
// (left with Q) by typing its file name.
std::string reference_keys(const std::string& file) { return "x" "Q" + file + "\n"; }

TEST_F(NewStation, SubordinateStationFromHeightDifferences) {
  auto s = session(header_keys("SUB TEST", "SUBTEST", "4.5") + "D\n" + reference_keys("BOSTON.TD4") +
                   "+0:30\n+0:30\nN\n1.0\n0.6\nY\nQ\n");
  ASSERT_EQ(s->run(), 0);
  std::istringstream in(wd.read("SUBTEST.TD4"));
  const Station r = sf::read_station(in);
  std::istringstream ref_in(wd.read("BOSTON.TD4"));
  const Station ref = sf::read_station(ref_in);
  EXPECT_EQ(r.STANAME.substr(0, 8), "SUB TEST");
  EXPECT_EQ(r.STANAME.substr(64, 13), "SUBTEST.TD4 )");
  EXPECT_EQ(r.STANOTES, "TEST NOTES");
  EXPECT_DOUBLE_EQ(r.TZONE, ref.TZONE);  // the reference's zone replaces the typed one
  EXPECT_NEAR(r.Z0, ref.Z0 + 0.8, 1e-9);
  EXPECT_NEAR(r.AMP[1], ref.AMP[1] + 0.2, 1e-9);
  EXPECT_NEAR(r.EPOCH[1], std::fmod(ref.EPOCH[1] + 14.492, 360), 0.006);
  EXPECT_EQ(r.CLIST, ref.CLIST);
  EXPECT_EQ(s->program.STATION.DATAFILE, "SUBTEST.TD4");
  EXPECT_DOUBLE_EQ(s->program.DEND.JD, s->program.DSTART.JD + 6);
  EXPECT_EQ(last_list_line().substr(1, 8), "SUB TEST");
}

TEST_F(NewStation, TooLargeDifferenceOfTimeDifferencesEndsTheProgramWritingNothing) {
  const std::string list_before = wd.read("STALIST.T&C");
  auto s = session(header_keys("SUB TEST", "SUBTEST", "") + "D\n" + reference_keys("BOSTON.TD4") +
                   "+6:00\n-6:00\nN\n0\n0\nY\nx");
  EXPECT_NE(s->run(), 0);
  EXPECT_TRUE(shown(*s, "RESULTS NOT VALID -- DIFFERENCE OF TIME DIFFERENCES TOO LARGE??"));
  EXPECT_TRUE(shown(*s, "              PROGRAM WILL BE ABORTED"));
  EXPECT_FALSE(std::filesystem::exists(wd.path() / "SUBTEST.TD4"));
  EXPECT_EQ(wd.read("STALIST.T&C"), list_before);
}

TEST_F(NewStation, ZeroReferenceRangeAsksTheInputsAgain) {
  auto s = session(header_keys("SUB TEST", "SUBTEST", "") + "D\n" + reference_keys("BOSTON.TD4") +
                   "0:00\n0:00\nY\n9\n5\n0\nY\nx" "0:00\n0:00\nY\n9\n5\n10\nY\nQ\n");
  ASSERT_EQ(s->run(), 0);
  EXPECT_TRUE(shown(*s, "REFERENCE RANGE IS ZERO"));
  std::istringstream in(wd.read("SUBTEST.TD4"));
  const Station r = sf::read_station(in);
  std::istringstream ref_in(wd.read("BOSTON.TD4"));
  const Station ref = sf::read_station(ref_in);
  EXPECT_NEAR(r.AMP[1], ref.AMP[1] * 0.9, 1e-4);
}

}  // namespace
