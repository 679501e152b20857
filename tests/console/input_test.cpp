// Prompted line input: echo and editing of the typed line, conversion of the
// answers, and "Redo from start".
#include <gtest/gtest.h>

#include <string>

#include "console_fixture.h"

namespace {

using console_testing::ScriptedConsole;

TEST(PromptedInput, NotANumberAsksAgainWithRedoFromStart) {
  ScriptedConsole s("abc\n5\n");
  EXPECT_EQ(s.console.input_number("VALUE"), 5.0);
  EXPECT_EQ(s.row(1), "VALUE? abc");
  EXPECT_EQ(s.row(2), "Redo from start");
  EXPECT_EQ(s.row(3), "VALUE? 5");
  EXPECT_EQ(s.console.row(), 4);
  EXPECT_EQ(s.console.column(), 1);
  EXPECT_TRUE(s.backend.exhausted());
}

TEST(PromptedInput, EmptyNumericAnswerIsZero) {
  ScriptedConsole s("\n");
  EXPECT_EQ(s.console.input_number("X"), 0.0);
  EXPECT_EQ(s.row(2), "");
}

TEST(PromptedInput, NumericAnswers) {
  struct Case {
    const char* typed;
    bool valid;
    double value;
  } cases[] = {
      {"12", true, 12},        {" -3.5 ", true, -3.5},  {"+.5", true, 0.5},
      {"1E3", true, 1000},     {"2.5d-1", true, 0.25},  {"7.", true, 7},
      {"1 2", true, 12},       {"abc", false, 0},       {"1.2.3", false, 0},
      {"5x", false, 0},        {"--1", false, 0},       {"1e", false, 0},
      {".", false, 0},         {"\"5\"", false, 0},     {"1e999", false, 0},
  };
  for (const auto& c : cases) {
    ScriptedConsole s(std::string(c.typed) + "\n-1\n");
    double v = s.console.input_number("N");
    if (c.valid) {
      EXPECT_EQ(v, c.value) << c.typed;
      EXPECT_FALSE(s.backend.exhausted()) << c.typed;
    } else {
      EXPECT_EQ(v, -1.0) << c.typed;
      EXPECT_EQ(s.row(2), "Redo from start") << c.typed;
    }
  }
}

TEST(PromptedInput, IntegerAnswersMustFitSixteenBitsAfterRounding) {
  ScriptedConsole s("40000\n32767.4\n2.5\n");
  auto first = s.console.input("K", "i");
  EXPECT_EQ(std::get<double>(first.at(0)), 32767.0);
  EXPECT_EQ(s.row(2), "Redo from start");
  auto second = s.console.input("K", "i");
  EXPECT_EQ(std::get<double>(second.at(0)), 2.0);  // halves go to the even neighbour
}

TEST(PromptedInput, QuotedTextKeepsItsCommasAndPlainTextIsTrimmed) {
  ScriptedConsole s("\"SMITH, JOHN\" , 42\n   hello there  \n");
  auto values = s.console.input("NAME, AGE", "sn");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(std::get<std::string>(values[0]), "SMITH, JOHN");
  EXPECT_EQ(std::get<double>(values[1]), 42.0);
  EXPECT_EQ(s.console.input_text("WORD"), "hello there");
}

TEST(PromptedInput, WrongNumberOfValuesAsksAgain) {
  ScriptedConsole s("1\n1,2,3\n3,4\n");
  auto values = s.console.input("A,B", "nn");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(std::get<double>(values[0]), 3.0);
  EXPECT_EQ(std::get<double>(values[1]), 4.0);
  EXPECT_EQ(s.row(1), "A,B? 1");
  EXPECT_EQ(s.row(2), "Redo from start");
  EXPECT_EQ(s.row(3), "A,B? 1,2,3");
  EXPECT_EQ(s.row(4), "Redo from start");
  EXPECT_EQ(s.row(5), "A,B? 3,4");
}

TEST(PromptedInput, WithoutQuestionMarkAndStayingOnTheLine) {
  ScriptedConsole s("Y\n");
  s.console.text("PRINT (Y/N) ?  ");
  con::PromptOptions options;
  options.question = false;
  options.stay = true;
  EXPECT_EQ(s.console.input_text("", options), "Y");
  EXPECT_EQ(s.row(1), "PRINT (Y/N) ?  Y");
  EXPECT_EQ(s.console.row(), 1);
  EXPECT_EQ(s.console.column(), 17);
}

TEST(PromptedInput, RedoWhileStayingEndsTheLineFirst) {
  ScriptedConsole s("x\n3\n");
  con::PromptOptions options;
  options.stay = true;
  EXPECT_EQ(s.console.input_number("N", options), 3.0);
  EXPECT_EQ(s.row(1), "N? x");
  EXPECT_EQ(s.row(2), "Redo from start");
  EXPECT_EQ(s.row(3), "N? 3");
  EXPECT_EQ(s.console.row(), 3);
}

TEST(PromptedInput, BackspaceRemovesTheLastCharacterAndOtherKeysAreIgnored) {
  ScriptedConsole s("12{BS}3{Left}{Esc}{Tab}{Del}\n");
  EXPECT_EQ(s.console.input_number("N"), 13.0);
  EXPECT_EQ(s.row(1), "N? 13");
  ScriptedConsole t("{BS}{BS}ab{BS}{BS}{BS}c\n");
  EXPECT_EQ(t.console.input_text(""), "c");
  EXPECT_EQ(t.row(1), "? c");
}

TEST(PromptedInput, BackspaceAfterTheTypedLineScrolledErasesWhereTheCharactersMoved) {
  // The line starts near the end of row 24; the eighth character wraps and
  // scrolls rows 1 to 24 up, so the first seven now stand on row 23.
  ScriptedConsole s("123456789{BS}{BS}{BS}{BS}\n");
  s.console.locate(24, 71);
  EXPECT_EQ(s.console.input_number("N"), 12345.0);
  EXPECT_EQ(s.row(23), std::string(70, ' ') + "N? 12345");
  EXPECT_EQ(s.row(24), "");
}

TEST(PromptedInput, CommaInAOneTextAnswerAsksAgain) {
  ScriptedConsole s("SMITH, JOHN\nSMITH\n");
  EXPECT_EQ(s.console.input_text("NAME"), "SMITH");
  EXPECT_EQ(s.row(1), "NAME? SMITH, JOHN");
  EXPECT_EQ(s.row(2), "Redo from start");
  EXPECT_EQ(s.row(3), "NAME? SMITH");
}

}  // namespace
