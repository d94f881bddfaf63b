#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The survey's dialog as a user sees it, found from outside its process: the form, the question
// line that names the product, the reason buttons, the edit box and the Uninstall button.
struct SurveyWindow {
  HWND form = nullptr;
  HWND question = nullptr;
  HWND edit = nullptr;
  HWND button = nullptr;
  std::vector<HWND> reasons;
};

// The survey's controls when `window` is its complete form (title "Uninstall", seven reasons, the
// edit box, the button and the question line); false for any other window, or while the form is
// still being built.
bool ReadSurveyWindow(HWND window, SurveyWindow& survey);

// The question line's first words; the product code and "?" follow them.
extern const char SurveyQuestionStart[];
