// What the dialog's own drawing puts on the screen: the gradient strip, the transparent question
// label on it, and the owner-drawn button's caption while it is held down.
#include <gtest/gtest.h>
#include <windows.h>

#include "Colour.h"
#include "DialogFixture_win.h"
#include "WindowInspection_win.h"

namespace {

class Painting : public DialogFixture {
 protected:
  void OpenPainted() {
    ASSERT_TRUE(Open("Velmora Studio"));
    Show();
    RedrawWindow(FormWindow(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpFor(100);
  }
};

COLORREF PixelOf(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

TEST_F(Painting, TheStripRunsFromShadowToHighlight) {
  OpenPainted();
  HWND strip = dialog_->HeaderStrip->Handle();
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  ASSERT_NE(shadow, highlight);
  for (int x : {0, 100, 205, 300, 411}) {
    for (int y : {0, 19}) {
      EXPECT_EQ(PixelOf(strip, x, y), GradientColumnColour(shadow, highlight, x, 412))
          << "column " << x << ", row " << y;
    }
  }
}

// Beside its text the label shows the gradient behind it, not a face of its own.
TEST_F(Painting, TheQuestionLabelIsTransparent) {
  OpenPainted();
  HWND label = dialog_->QuestionLabel->Handle();
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  const int textWidth = TextWidthIn(label, "Question:");
  ASSERT_LT(textWidth, 62) << "no room beside the text to look at";
  for (int x : {textWidth + 1, 63}) {
    EXPECT_EQ(PixelOf(label, x, 2), GradientColumnColour(shadow, highlight, 8 + x, 412))
        << "label column " << x;
  }
}

// The caption's dark pixels, as a bounding box inside the button's frame.
RECT CaptionBox(HWND button) {
  RECT box = {1000, 1000, -1, -1};
  HDC dc = GetDC(button);
  RECT client;
  GetClientRect(button, &client);
  for (int y = 4; y < client.bottom - 4; ++y) {
    for (int x = 4; x < client.right - 4; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 96) {
        box.left = x < box.left ? x : box.left;
        box.top = y < box.top ? y : box.top;
        box.right = x > box.right ? x : box.right;
        box.bottom = y > box.bottom ? y : box.bottom;
      }
    }
  }
  ReleaseDC(button, dc);
  return box;
}

TEST_F(Painting, TheCaptionMovesOneRightAndOneDownWhileHeld) {
  OpenPainted();
  HWND button = dialog_->UninstallButton->Handle();
  const RECT up = CaptionBox(button);
  ASSERT_GT(up.right, up.left) << "no caption drawn";
  SendMessageA(button, BM_SETSTATE, TRUE, 0);
  UpdateWindow(button);
  PumpFor(50);
  const RECT down = CaptionBox(button);
  SendMessageA(button, BM_SETSTATE, FALSE, 0);
  EXPECT_EQ(down.left, up.left + 1);
  EXPECT_EQ(down.top, up.top + 1);
  EXPECT_EQ(down.right, up.right + 1);
  EXPECT_EQ(down.bottom, up.bottom + 1);
}

}  // namespace
