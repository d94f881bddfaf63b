#include "DialogFixture_win.h"

#include "Application_win.h"
#include "WindowInspection_win.h"

namespace {

std::string chosenProductCode;

std::string ChosenProductCode() { return chosenProductCode; }

}  // namespace

SurveyDialog* DialogFixture::Open(const std::string& productCode) {
  chosenProductCode = productCode;
  dialog_ = CreateSurveyDialog(nullptr, &ChosenProductCode);
  if (dialog_) formWindow_ = dialog_->Form->Handle();
  return dialog_;
}

void DialogFixture::Show() {
  ShowWindow(FormWindow(), SW_SHOWNORMAL);
  SetForegroundWindow(FormWindow());
  const bool active = PumpUntil([this] { return GetActiveWindow() == FormWindow(); }, 5000);
  ASSERT_TRUE(active) << "the form did not become the active window within 5 s";
}

int DialogFixture::CheckedCount() const {
  int checked = 0;
  for (int i = 0; i < 7; ++i) checked += dialog_->ReasonGroup->Child(i + 1)->Checked() ? 1 : 0;
  return checked;
}

void DialogFixture::TearDown() {
  if (formWindow_ && IsWindow(formWindow_)) DestroyWindow(formWindow_);
  EXPECT_FALSE(IsWindow(formWindow_));
  // Whatever a test left in the queue (a posted close, the quit message) goes with its dialog.
  PumpFor(20);
  dialog_ = nullptr;
}
