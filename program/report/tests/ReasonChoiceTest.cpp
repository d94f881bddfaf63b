/*
 * Checks how the state of the survey dialog becomes the reason text of a report. A fake dialog
 * holds the captions, the check marks and the edit-box text in plain fields; each test sets them,
 * calls ChooseReasonText and looks at the returned flag and the text. The fake also counts reads
 * of the edit box, since that text matters just for the last button.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "ReasonChoice.h"
#include "WireContract.h"

namespace {

// Implements the whole interface, but the members for the product code, waiting and messages are
// fixed stubs.
class FakeDialog final : public ReportDialog {
 public:
  // The buttons carry the reasons' texts, as the survey dialog's do.
  std::vector<std::string> captions{std::begin(wire::ReasonTexts), std::end(wire::ReasonTexts)};
  std::vector<bool> checked = std::vector<bool>(wire::ReasonCount, false);
  std::string otherText;
  // Mutable because OtherReasonText is const and still has to count its calls.
  mutable int otherTextReads = 0;

  std::size_t ReasonButtonCount() const override { return captions.size(); }
  // at() throws on an index past the end, so a search that runs too far fails the test instead of
  // reading stray memory.
  bool IsReasonButtonChecked(std::size_t index) const override { return checked.at(index); }
  std::string ReasonButtonCaption(std::size_t index) const override { return captions.at(index); }
  std::string OtherReasonText() const override {
    ++otherTextReads;
    return otherText;
  }
  std::string ProductCode() const override { return "P"; }
  bool WaitingForReply() const override { return false; }
  void SetWaitingForReply(bool) override {}
  bool DispatchOneMessage() override { return false; }
};

TEST(ReasonChoice, TakesTheFirstCheckedButton) {
  const struct {
    std::vector<int> checkedButtons;
    std::string otherText;
    std::string expected;
    bool readsEditBox;
  } cases[] = {
      {{6}, "", "Other: ", true},
      {{6}, "too slow, sorry", "Other: too slow, sorry", true},
      {{1}, "typed before choosing", "Lacks some functions", false},
      {{0}, "x", "Unstable", false},
      {{5}, "", "Upgrade version", false},
      // Only one is checked in the dialog; should two be, the first in table order counts.
      {{2, 6}, "x", "Resource hungry", false},
      {{3, 4}, "", "Unfriendly interface", false},
  };
  for (const auto& c : cases) {
    FakeDialog dialog;
    for (int index : c.checkedButtons) dialog.checked[static_cast<std::size_t>(index)] = true;
    dialog.otherText = c.otherText;
    // A value that no row expects, so a call that returns true without writing the text is
    // noticed.
    std::string reason = "untouched";
    EXPECT_TRUE(ChooseReasonText(dialog, reason)) << c.expected;
    EXPECT_EQ(reason, c.expected);
    EXPECT_EQ(dialog.otherTextReads > 0, c.readsEditBox) << c.expected;
  }
}

TEST(ReasonChoice, NoCheckedButtonGivesNoReason) {
  FakeDialog dialog;
  dialog.otherText = "typed";
  std::string reason = "untouched";
  EXPECT_FALSE(ChooseReasonText(dialog, reason));
  EXPECT_EQ(reason, "untouched");
}

TEST(ReasonChoice, TheLastButtonIsOtherWhateverItsCaption) {
  FakeDialog dialog;
  // With two buttons, index 1 is the last, so its caption "B" is joined to the typed text by ": "
  // although it does not say Other.
  dialog.captions = {"A", "B"};
  dialog.checked = {false, true};
  dialog.otherText = "mine";
  std::string reason;
  ASSERT_TRUE(ChooseReasonText(dialog, reason));
  EXPECT_EQ(reason, "B: mine");
}

}  // namespace
