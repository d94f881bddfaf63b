/*
 * Pins the dialog's fixed texts and its placement arithmetic to written-out values, so a changed
 * wording or rounding shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "SurveyTexts.h"

namespace {

TEST(ReasonTable, HoldsTheSevenReasonsInOrder) {
  const char* const expected[] = {"Unstable",
                                  "Lacks some functions",
                                  "Resource hungry",
                                  "Unfriendly interface",
                                  "Too expensive",
                                  "Upgrade version",
                                  "Other"};
  // Asserted first, because the loop indexes the seven expected entries by ReasonCount.
  ASSERT_EQ(ReasonCount, 7);
  for (int i = 0; i < ReasonCount; ++i) {
    EXPECT_STREQ(ReasonTable[i], expected[i]) << "entry " << i;
  }
}

// For 157 the step is 141 / 6 = 23; below 16 the dividend turns negative, as in -6 / 6 = -1.
TEST(ReasonStep, DividesTheGroupHeightLessSixteenBySix) {
  const struct {
    int clientHeight, step;
  } cases[] = {
      {157, 23},  // the dialog's group box: 181 less 22 and 2, remainder 3
      {16, 0},   {22, 1}, {21, 0}, {160, 24}, {10, -1},  // truncated toward zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReasonStep(c.clientHeight), c.step) << "client height " << c.clientHeight;
  }
}

// The code goes in unchanged: an ampersand is not doubled, and an empty code leaves the blank
// before the question mark.
TEST(TitleText, NamesTheProductCodeAsItIs) {
  const struct {
    std::string code, title;
  } cases[] = {
      {"My Product", "Why have you made up your mind to remove My Product?"},
      {"", "Why have you made up your mind to remove ?"},
      {"A & B", "Why have you made up your mind to remove A & B?"},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleText(c.code), c.title) << "code \"" << c.code << "\"";
}

// Width 301 in 424 tells the rule apart: 212 - 150 = 62, while halving the difference 123 would
// give 61.
TEST(CentredLeft, TakesEachHalfOnItsOwnTowardZero) {
  const struct {
    int clientWidth, width, left;
  } cases[] = {
      {424, 300, 62},  {424, 301, 62}, {425, 301, 62},  {423, 300, 61},
      {424, 0, 212},   {424, 424, 0},  {424, 601, -88},  // wider than the form: negative
      {424, 600, -88},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CentredLeft(c.clientWidth, c.width), c.left)
        << "client width " << c.clientWidth << ", width " << c.width;
  }
}

}  // namespace
