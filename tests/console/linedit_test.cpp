// The field editor LINEDIT driven by key scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"

namespace {

// Records the cursor column each time a key is waited for.
struct CursorBackend : con::ScriptedBackend {
  using con::ScriptedBackend::ScriptedBackend;
  std::string wait_key(const con::Screen& screen) override {
    cols.push_back(screen.col());
    return con::ScriptedBackend::wait_key(screen);
  }
  std::vector<int> cols;
};

struct Edit {
  std::string initial;
  std::string keys;
  std::string result;
};

std::string run(const std::string& initial, const std::string& keys, std::string* row = nullptr) {
  console_testing::ScriptedConsole s(keys);
  s.console.locate(5, 10);
  std::string out = s.console.linedit(initial);
  EXPECT_TRUE(s.backend.exhausted()) << keys;
  EXPECT_EQ(s.console.row(), 5);
  EXPECT_EQ(s.console.column(), 10);
  EXPECT_TRUE(s.console.screen().cursor_visible());
  if (row) *row = s.row(5);
  return out;
}

TEST(Linedit, KeyScripts) {
  const Edit cases[] = {
      {"ABC  ", "\n", "ABC  "},
      {"ABC  ", "XY\n", "XYC  "},
      {"AB", "1234\n", "14"},                 // past the end keeps overwriting the last character
      {"A", "{Del}\n", "A"},                  // Del on a 1-character field does nothing
      {"ABC", "{Ins}\n", " ABC"},             // Ins at position 1 shifts the whole text right
      {"ABC", "{Right}{Ins}x\n", "AxBC"},
      {"ABCDE", "{End}x{Home}y{Right}{Right}z{Left}w\n", "yBCwx"},
      {"ABCDE", "{Left}{Left}q\n", "qBCDE"},  // Left at position 1 stays
      {"ABC", "{Right}{Right}{Right}{Right}q\n", "ABq"},
      {"ABCDE", "{End}{BS}{BS}\n", "AB  E"},
      {"ABC", "{BS}q\n", "qBC"},              // Backspace at position 1 does nothing
      {"ABCDE", "{Right}{Del}\n", "ACDE"},
      {"ABC", "{End}{Del}x\n", "Ax"},         // deleting the last character moves back onto the new last
      {"AB", "{Esc}\n", "\x1b" "B"},          // Esc is an ordinary key here
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.initial, c.keys), c.result) << c.keys;
}

TEST(Linedit, ScreenShowsTheEditedField) {
  std::string row;
  run("ABCDE", "{Right}{Del}\n", &row);
  EXPECT_EQ(row, std::string(9, ' ') + "ACDE");
  run("ABC", "{Ins}\n", &row);
  EXPECT_EQ(row, std::string(9, ' ') + " ABC");
  run("AB", "1234\n", &row);
  EXPECT_EQ(row, std::string(9, ' ') + "14");
}

TEST(Linedit, CursorFollowsTheEditPosition) {
  CursorBackend backend("{End}x{Home}{Right}{BS}a\n");
  con::Console console(backend);
  console.locate(3, 20);
  EXPECT_EQ(console.linedit("ABCD"), "aBCx");
  // Before each key: start, End (last column), after x at the last position
  // (stays), Home, Right, Backspace, after typing a.
  EXPECT_EQ(backend.cols, (std::vector<int>{20, 23, 23, 20, 21, 20, 21}));
}

}  // namespace
