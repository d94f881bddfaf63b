#include "Controls_win.h"
#include "WindowClass_win.h"

namespace {

class GradientStrip : public Control {
 public:
  GradientStrip(Control* parent, Colour left, Colour right)
      : Control(Kind::GradientStrip, parent), left_(left), right_(right) {
    RegisterLayerClass(GradientStripClassName, &GradientStrip::WindowProc, nullptr);
    // Clipping its children: a transparent label paints its part of the gradient itself.
    HWND window =
        CreateWindowExA(0, GradientStripClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                        0, 100, 20, parent->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    Attach(window);
  }

 protected:
  // One column at a time: the colours are looked up now, so a change of the system colours shows
  // at the next painting.
  void PaintBehind(HDC dc, POINT origin) override {
    RECT client;
    GetClientRect(handle_, &client);
    const COLORREF left = ResolveColour(left_);
    const COLORREF right = ResolveColour(right_);
    for (int x = 0; x < client.right; ++x) {
      HBRUSH brush = CreateSolidBrush(GradientColumnColour(left, right, x, client.right));
      RECT column = {origin.x + x, origin.y, origin.x + x + 1, origin.y + client.bottom};
      FillRect(dc, &column, brush);
      DeleteObject(brush);
    }
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (Control::HandleChildMessage(message, wParam, lParam, result)) return result;
    auto* self = static_cast<GradientStrip*>(FromHandle(window));
    switch (message) {
      case WM_ERASEBKGND:
        return 1;
      case WM_GETFONT:
        return self ? reinterpret_cast<LRESULT>(self->fontHandle_) : 0;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (self) self->PaintBehind(dc, POINT{0, 0});
        EndPaint(window, &paint);
        return 0;
      }
      case WM_NCDESTROY:
        if (self) self->ForgetWindow();
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        break;
      default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

  Colour left_;
  Colour right_;
};

}  // namespace

Control* NewGradientStrip(Control* parent, Colour left, Colour right) {
  return new GradientStrip(parent, left, right);
}
