/*
 * Recognises the survey form by its title and sorts its child windows into a SurveyWindow by
 * class, style and text. A form counts only once all the expected controls are there, so a caller
 * can repeat the call until it succeeds.
 */
#include "SurveyWindow_win.h"

#include <cstring>

#include "WindowText_win.h"

const char SurveyQuestionStart[] = "Why have you made up your mind to remove ";

namespace {

BOOL CALLBACK CollectControl(HWND window, LPARAM parameter) {
  auto* survey = reinterpret_cast<SurveyWindow*>(parameter);
  const std::string name = ClassOf(window);
  if (_stricmp(name.c_str(), "Edit") == 0) {
    survey->edit = window;
  } else if (_stricmp(name.c_str(), "Button") == 0) {
    // The button type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole.
    const LONG type = GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK;
    if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
      survey->reasons.push_back(window);
    } else if (TextOf(window) == "Uninstall") {
      survey->button = window;
    }
  } else if (_stricmp(name.c_str(), "Static") == 0 &&
             TextOf(window).rfind(SurveyQuestionStart, 0) == 0) {
    survey->question = window;
  }
  return TRUE;
}

}  // namespace

bool ReadSurveyWindow(HWND window, SurveyWindow& survey) {
  if (TextOf(window) != "Uninstall") return false;
  // Clears handles from an earlier attempt; otherwise reasons would grow past seven.
  survey = SurveyWindow();
  survey.form = window;
  EnumChildWindows(window, CollectControl, reinterpret_cast<LPARAM>(&survey));
  return survey.edit && survey.button && survey.question && survey.reasons.size() == 7;
}
