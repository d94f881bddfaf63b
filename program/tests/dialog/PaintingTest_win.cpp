// What the dialog's own drawing puts on the screen: the gradient strip, the transparent question
// label on it, and the owner-drawn button's caption while it is held down.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ChildProcess_win.h"
#include "Colour.h"
#include "DialogFixture_win.h"
#include "PngFile.h"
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

// Dialogs with product codes from 14 bytes to the command line's limit, as the screen shows
// them, one below the other in one picture in the build tree (bin/long-product-codes.png): the
// question's ink stays inside the form on every one, so nothing of it is cut off at either side.
TEST_F(Painting, LongProductCodesOnTheScreen) {
  const std::string codes[] = {
      "Velmora Studio",
      "Velmora_Studio_Professional_2027",
      "Velmora Studio Professional Enterprise Edition for Workgroups 2027",
      std::string(200, 'W') + "_Suite_2027",
      "Velmora Studio " + std::string(32700, 'x') + " Version 12.4.1",
  };
  std::vector<ScreenImage> shots;
  for (const std::string& code : codes) {
    SCOPED_TRACE("product code of " + std::to_string(code.size()) + " bytes");
    ASSERT_TRUE(Open(code));
    Show();
    RedrawWindow(FormWindow(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpFor(200);
    shots.push_back(CaptureFromScreen(FormWindow()));
    const ScreenImage& shot = shots.back();
    ASSERT_GT(shot.width, 0);

    // The client area's place in the picture, and the band of the question in it.
    RECT window;
    GetWindowRect(FormWindow(), &window);
    POINT origin = {0, 0};
    ClientToScreen(FormWindow(), &origin);
    RECT client;
    GetClientRect(FormWindow(), &client);
    const int left = origin.x - window.left, top = origin.y - window.top;
    const Placement title = PlacementOf(dialog_->TitleLabel->Handle());
    int inkLeft = shot.width, inkRight = -1;
    for (int y = top + title.top; y < top + title.top + title.height; ++y) {
      for (int x = left; x < left + client.right; ++x) {
        const std::uint32_t p = shot.At(x, y);
        const bool dark =
            ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
        if (dark) {
          inkLeft = std::min(inkLeft, x - left);
          inkRight = std::max(inkRight, x - left);
        }
      }
    }
    ASSERT_GE(inkRight, 0) << "no text drawn in the question's band";
    EXPECT_GE(inkLeft, 2) << "the question touches the form's left edge";
    EXPECT_LE(inkRight, client.right - 3) << "the question touches the form's right edge";
    TearDown();
  }

  int width = 0, height = 0;
  constexpr int Gap = 6;
  for (const ScreenImage& shot : shots) {
    width = std::max(width, shot.width);
    height += shot.height + Gap;
  }
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height, 0x00FFFFFF);
  int y0 = 0;
  for (const ScreenImage& shot : shots) {
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        picture[static_cast<std::size_t>(y0 + y) * width + x] = shot.At(x, y);
      }
    }
    y0 += shot.height + Gap;
  }
  const std::string path = TestProgramFolder() + "long-product-codes.png";
  EXPECT_TRUE(WritePng(path, width, height, picture)) << "cannot write " << path;
  std::printf("screenshot: %s\n", path.c_str());
}

}  // namespace
