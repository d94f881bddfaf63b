#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "SurveyDialog_win.h"

// Creates the survey dialog in the test process, reading the product code that the test chose,
// and destroys it (with its form, controls and object) at the end of the test.
class DialogFixture : public ::testing::Test {
 protected:
  void TearDown() override;

  SurveyDialog* Open(const std::string& productCode);
  // Shows the form as the application loop does and waits (bounded) until it is active.
  void Show();

  HWND FormWindow() const { return dialog_->Form->Handle(); }
  HWND Radio(int index) const { return dialog_->ReasonGroup->Child(index + 1)->Handle(); }
  int CheckedCount() const;

  SurveyDialog* dialog_ = nullptr;
  HWND formWindow_ = nullptr;
};
