/*
 * Derives the title text and control positions purely from the arguments, with integer divisions
 * that drop the remainder.
 */
#include "SurveyTexts.h"

int ReasonStep(int groupClientHeight) {
  return (groupClientHeight - ReasonRowsMargin) / (ReasonCount - 1);
}

std::string TitleText(const std::string& productCode) {
  return "Why have you made up your mind to remove " + productCode + "?";
}

int CentredLeft(int clientWidth, int width) { return clientWidth / 2 - width / 2; }
