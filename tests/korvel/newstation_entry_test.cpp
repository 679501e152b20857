// Typed harmonic constants (HCENTRY) and the inferred minor constituents
// (INFERCON), driven on the scripted console.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/evaluation.h"
#include "engine/inference.h"
#include "korvel/new_station.h"
#include "session.h"
#include "stationfile/stationfile.h"

namespace {

using testing_support::Session;

struct Typed {
  std::string name;
  double amp, epoch;
};

// The keys of a tide station dialogue: kind, units, Z0, the entries, the exit
// word, then the review and inference answers.
std::string tide_keys(const std::vector<Typed>& entries, const std::string& after,
                      const std::string& exit_word = "QQQ") {
  std::string keys = "T\nE\n1.5\n";
  for (const Typed& t : entries) {
    keys += t.name + "\n" + std::to_string(t.amp) + "\n" + std::to_string(t.epoch) + "\n";
  }
  return keys + (exit_word.empty() ? "" : exit_word + "\n") + after;
}

// Runs HCENTRY on a fresh program with the name line and data file name that
// NEWSTA would have set.
struct Entry {
  explicit Entry(const std::string& keys) : s(keys) {
    LOADTBL(s.program.E);
    s.program.TODAY = " 2027/01/01";
    Station& st = s.program.STATION;
    st.STANAME = sf::name_line_template() + "--(            )";
    st.DATAFILE = "TESTTIDE";
    st.STANAME.replace(64, 8, "TESTTIDE");
    HCENTRY(s.program);
  }
  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    for (int16_t k : st().CLIST) names.push_back(e().CNAME[k]);
    return names;
  }
  const Engine& e() const { return s.program.E; }
  const Station& st() const { return s.program.STATION; }
  std::size_t listed_count() const { return st().CLIST.size(); }
  double amp(int n) const { return st().AMP[n]; }
  double epoch(int n) const { return st().EPOCH[n]; }
  bool shown(const std::string& text) const {
    for (const con::ScreenRows& rows : s.backend.waits())
      for (const std::string& row : rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
  }
  Session s;
};

constexpr int M2 = 1, N2 = 3, K1 = 4, NU2 = 11, K2 = 35;

const std::vector<Typed> kFive = {{"M2", 1.0, 350}, {"S2", 0.5, 10}, {"N2", 0.2, 340},
                                  {"K1", 0.3, 100}, {"O1", 0.2, 90}};

TEST(HarmonicEntry, InferenceAppendsTheMissingSixteenAfterTheTypedOnes) {
  Entry x(tide_keys(kFive, "Y\nY\n"));
  const std::vector<std::string> expected = {"M2", "S2",  "N2",   "K1", "O1", "NU2", "MU2",
                                             "2N2", "OO1", "LDA2", "M1", "J1", "RHO1", "Q1",
                                             "T2",  "R2",  "2Q1",  "P1", "L2", "K2"};
  EXPECT_EQ(x.listed(), expected);
  EXPECT_EQ(x.s.program.STATION.KTIDTYP, 0);
  EXPECT_EQ(x.s.program.STATION.UNITS, "ENGLISH");
  EXPECT_EQ(x.s.program.STATION.DATAFILE, "TESTTIDE.TD4");
  EXPECT_EQ(x.s.program.STATION.STANAME.substr(64, 13), "TESTTIDE.TD4)");
  EXPECT_DOUBLE_EQ(x.s.program.STATION.Z0, 1.5);
}

// The station as typed, before inference.
Station typed_station(const std::vector<Typed>& entries) {
  Station st;
  for (const Typed& t : entries) {
    const int k = sf::constituent_number(t.name);
    st.CLIST.push_back(static_cast<int16_t>(k));
    st.AMP[k] = t.amp;
    st.EPOCH[k] = t.epoch;
  }
  return st;
}

TEST(HarmonicEntry, InferenceAnswerAddsTheInferredConstituentsToTheTypedOnes) {
  // What the inferred constituents are is the engine's (tested there against
  // the equilibrium tide); the dialogue applies it to what was typed, with
  // or without N2 among the typed constituents.
  for (const std::vector<Typed>& typed : {kFive, std::vector<Typed>{{"M2", 1.0, 350}, {"S2", 0.5, 10}}}) {
    Entry x(tide_keys(typed, "Y\nY\n"));
    Station expected = typed_station(typed);
    INFERCON(expected, x.e());
    EXPECT_EQ(x.st().CLIST, expected.CLIST) << typed.size();
    EXPECT_EQ(x.st().AMP, expected.AMP) << typed.size();
    EXPECT_EQ(x.st().EPOCH, expected.EPOCH) << typed.size();
    EXPECT_GT(x.amp(K2), 0);
    EXPECT_GT(x.amp(NU2), 0);
  }
  // A given N2 keeps its values.
  Entry x(tide_keys(kFive, "Y\nY\n"));
  EXPECT_DOUBLE_EQ(x.amp(N2), 0.2);
  EXPECT_NEAR(x.epoch(N2), 340, 1e-9);
}

TEST(HarmonicEntry, TinyAmplitudeKeptAsTypedUntilInferenceDropsIt) {
  const std::vector<Typed> typed = {{"M2", 1.0, 350}, {"K1", 0.0004, 45}};
  Entry kept(tide_keys(typed, "Y\nN\n"));
  EXPECT_DOUBLE_EQ(kept.amp(K1), 0.0004);
  EXPECT_DOUBLE_EQ(kept.epoch(K1), 45);
  EXPECT_EQ(kept.listed_count(), 2u);

  Entry inferred(tide_keys(typed, "Y\nY\n"));
  EXPECT_EQ(inferred.amp(K1), 0);
  EXPECT_EQ(inferred.epoch(K1), 0);
}

TEST(HarmonicEntry, TypedEpochIsStoredAsTypedAndACorrectionIsReduced) {
  Entry typed(tide_keys({{"M2", 1.0, 370}}, "Y\nN\n"));
  EXPECT_DOUBLE_EQ(typed.epoch(M2), 370);

  Entry corrected(tide_keys({{"M2", 1.0, 20}}, "N\nC\nM2,1.25,370\nY\nN\n"));
  EXPECT_DOUBLE_EQ(corrected.epoch(M2), 10);
  EXPECT_DOUBLE_EQ(corrected.amp(M2), 1.25);
}

TEST(HarmonicEntry, LowerCaseNamesAreUpperCasedInTheLoopButNotInCorrections) {
  // "qqq" ends the loop; "m2" is stored as M2; a correction naming "m2" is
  // not found and the entry keeps its values.
  Entry x(tide_keys({{"m2", 1.0, 20}}, "N\nC\nm2,2,30\nx" "Y\nN\n", "qqq"));
  EXPECT_EQ(x.listed(), std::vector<std::string>{"M2"});
  EXPECT_DOUBLE_EQ(x.amp(M2), 1.0);
  EXPECT_TRUE(x.shown("CONSTITUENT NOT FOUND - PRESS ANY KEY TO CONTINUE"));
}

TEST(HarmonicEntry, RepeatedNameIsListedTwiceAndUnknownNameIsReported) {
  Entry x(tide_keys({{"M2", 1.0, 20}, {"XQ7", 0.1, 5}, {"M2", 1.2, 25}}, "Y\nN\n"));
  EXPECT_EQ(x.listed(), (std::vector<std::string>{"M2", "M2"}));
  EXPECT_DOUBLE_EQ(x.amp(M2), 1.2);
  EXPECT_TRUE(x.shown("CONSTITUENT NAME 'XQ7' NOT FOUND IN PRESENT SET"));
}

TEST(HarmonicEntry, EntryLoopStopsAtSixtyFourConstituents) {
  std::vector<Typed> many;
  for (int i = 0; i < 64; ++i) many.push_back({"M2", 1.0, 10});
  // No exit word: the loop ends by itself after the 64th entry, with a
  // message and a key. The review pauses at full screens; the Y keys serve
  // the pauses, then the answer.
  Entry x(tide_keys(many, "xYYYYYYYYYY\nN\n", ""));
  EXPECT_EQ(x.listed_count(), 64u);
  EXPECT_TRUE(x.shown("MAXIMUM OF 64 CONSTITUENTS"));
}

TEST(HarmonicEntry, ReviewEndingOnTheLastRowAsksOnAFreshRow) {
  // 19 entries: the last one lands on row 24, the pause follows, and nothing
  // is left to list.
  const char* names[] = {"M2", "S2", "N2", "K1", "M4", "O1", "M6", "MK3", "S4", "MN4",
                         "NU2", "S6", "MU2", "2N2", "OO1", "LDA2", "S1", "M1", "J1"};
  std::vector<Typed> typed;
  for (const char* name : names) typed.push_back({name, 0.5, 10});
  Entry x(tide_keys(typed, "xY\nN\n"));
  ASSERT_EQ(x.listed_count(), 19u);
  bool asked = false;
  for (const con::ScreenRows& rows : x.s.backend.waits()) {
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[24].find("IS THIS CORRECT"), std::string::npos);
    if (rows[23].rfind("IS THIS CORRECT (Y/N) ?", 0) == 0) {
      asked = true;
      EXPECT_EQ(rows[22].rfind("J1 ", 0), 0u);
      EXPECT_EQ(rows[24].find("PRESS ANY KEY"), std::string::npos);
    }
  }
  EXPECT_TRUE(asked);
}

TEST(HarmonicEntry, CurrentStationAsksKindAndAzimuthsAndKeepsPreviousUnits) {
  Session s("C\nH\n40\n220\n0.2\nM2\n1.5\n100\nQQQ\nY\nN\n");
  LOADTBL(s.program.E);
  s.program.STATION.UNITS = "metric";
  s.program.STATION.STANAME = sf::name_line_template() + "--(            )";
  s.program.STATION.DATAFILE = "HYD";
  HCENTRY(s.program);
  const Station& st = s.program.STATION;
  EXPECT_EQ(st.KTIDTYP, 2);
  EXPECT_EQ(st.UNITS, "METRIC");
  EXPECT_DOUBLE_EQ(st.AZFLOOD, 40);
  EXPECT_DOUBLE_EQ(st.AZEBB, 220);
  EXPECT_EQ(st.DATAFILE, "HYD.CR4");
  // The prompts: "? " added by the console where the dialogue asks for it.
  bool saw_kind = false, saw_flood = false;
  for (const con::ScreenRows& rows : s.backend.waits())
    for (const std::string& row : rows) {
      saw_kind = saw_kind || row == "IS CURRENT NORMAL, HYDRAULIC, OR ROTARY (N/H/R) ?";
      saw_flood = saw_flood || row == "AZIMUTH OF CURRENT AT FLOOD = ?";
    }
  EXPECT_TRUE(saw_kind);
  EXPECT_TRUE(saw_flood);
}

}  // namespace
