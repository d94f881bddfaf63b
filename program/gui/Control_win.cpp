#include "Control_win.h"

#include <climits>

#include "Form_win.h"
#include "WindowClass_win.h"

namespace {

// Room that a radio button needs beside its caption: the mark and the gap after it.
constexpr int RadioMarkRoom = 20;

}  // namespace

COLORREF ResolveColour(Colour colour) {
  return colour.isSystem ? GetSysColor(colour.systemIndex) : static_cast<COLORREF>(colour.rgb);
}

Control::Control(Kind kind, Control* parent) : kind_(kind), parent_(parent) {
  if (parent_) {
    font_ = parent_->font_;
    background_ = parent_->background_;
    parent_->children_.push_back(this);
  }
}

Control::~Control() {
  if (fontHandle_) DeleteObject(fontHandle_);
  if (ownBrush_) DeleteObject(ownBrush_);
}

void Control::Attach(HWND handle) {
  handle_ = handle;
  SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ApplyFont();
}

void Control::Subclass() {
  systemProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Control::SubclassProc)));
}

Control* Control::FromHandle(HWND handle) {
  if (!handle) return nullptr;
  // Only this layer's windows carry a control in their user data: those of its own classes, and
  // the system controls that it has subclassed. Any other window's (a message box's buttons,
  // say) belongs to whoever made it.
  const bool layerWindow =
      IsOfLayerClass(handle, FormClassName) || IsOfLayerClass(handle, GradientStripClassName) ||
      reinterpret_cast<WNDPROC>(GetWindowLongPtrA(handle, GWLP_WNDPROC)) == &Control::SubclassProc;
  if (!layerWindow) return nullptr;
  return reinterpret_cast<Control*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
}

void Control::DeleteChildren() {
  for (Control* child : children_) {
    child->DeleteChildren();
    delete child;
  }
  children_.clear();
}

LRESULT CALLBACK Control::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Control* self = FromHandle(window);
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  LRESULT result = 0;
  if (HandleChildMessage(message, wParam, lParam, result)) return result;
  const WNDPROC systemProc = self->systemProc_;
  if (message == WM_ERASEBKGND && self->kind_ == Kind::GroupBox) {
    // The system's group box paints its frame only; inside it the form's face has to show.
    RECT client;
    GetClientRect(window, &client);
    FillRect(reinterpret_cast<HDC>(wParam), &client, self->BackgroundBrush());
    return 1;
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProc));
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    self->ForgetWindow();
  }
  return CallWindowProcA(systemProc, window, message, wParam, lParam);
}

bool Control::HandleChildMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND: {
      Control* child = FromHandle(reinterpret_cast<HWND>(lParam));
      if (!child || HIWORD(wParam) != BN_CLICKED) return false;
      if (child->kind_ != Kind::RadioButton && child->kind_ != Kind::Button) return false;
      child->Clicked();
      result = 0;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      Control* child = FromHandle(reinterpret_cast<HWND>(lParam));
      if (!child) return false;
      result = child->ColourRequest(reinterpret_cast<HDC>(wParam));
      return true;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      Control* child = item->CtlType == ODT_BUTTON ? FromHandle(item->hwndItem) : nullptr;
      if (!child) return false;
      child->DrawOwnerButton(*item);
      result = TRUE;
      return true;
    }
    default:
      return false;
  }
}

LRESULT Control::ColourRequest(HDC dc) {
  SetTextColor(dc, ResolveColour(font_.colour));
  if (transparent_ && parent_) {
    POINT origin = {0, 0};
    MapWindowPoints(parent_->handle_, handle_, &origin, 1);
    parent_->PaintBehind(dc, origin);
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  }
  SetBkColor(dc, ResolveColour(background_));
  return reinterpret_cast<LRESULT>(BackgroundBrush());
}

HBRUSH Control::BackgroundBrush() {
  if (background_.isSystem) return GetSysColorBrush(background_.systemIndex);
  if (!ownBrush_) ownBrush_ = CreateSolidBrush(static_cast<COLORREF>(background_.rgb));
  return ownBrush_;
}

void Control::PaintBehind(HDC dc, POINT origin) {
  RECT client;
  GetClientRect(handle_, &client);
  OffsetRect(&client, origin.x, origin.y);
  FillRect(dc, &client, BackgroundBrush());
}

void Control::Clicked() {
  if (kind_ == Kind::RadioButton) SetChecked(true);
  if (onClick_.function) onClick_.function(onClick_.object, this);
}

void Control::Click() { Clicked(); }

int Control::Left() const {
  RECT r;
  GetWindowRect(handle_, &r);
  if (parent_) MapWindowPoints(nullptr, parent_->handle_, reinterpret_cast<POINT*>(&r), 2);
  return r.left;
}

int Control::Top() const {
  RECT r;
  GetWindowRect(handle_, &r);
  if (parent_) MapWindowPoints(nullptr, parent_->handle_, reinterpret_cast<POINT*>(&r), 2);
  return r.top;
}

int Control::Width() const {
  RECT r;
  GetWindowRect(handle_, &r);
  return r.right - r.left;
}

int Control::Height() const {
  RECT r;
  GetWindowRect(handle_, &r);
  return r.bottom - r.top;
}

void Control::SetPosition(int left, int top) {
  SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Control::SetSize(int width, int height) {
  SetWindowPos(handle_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int Control::ClientWidth() const {
  RECT r;
  GetClientRect(handle_, &r);
  return r.right - insetLeft_ - insetRight_;
}

int Control::ClientHeight() const {
  RECT r;
  GetClientRect(handle_, &r);
  return r.bottom - insetTop_ - insetBottom_;
}

std::string Control::Caption() const {
  const int length = GetWindowTextLengthA(handle_);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(handle_, &text[0], length + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

void Control::SetCaption(const std::string& caption) {
  SetWindowTextA(handle_, caption.c_str());
  FitToCaption();
}

void Control::SetAutoSize(bool on) {
  autoSize_ = on;
  FitToCaption();
}

void Control::FitToCaption() {
  if (!autoSize_ || (kind_ != Kind::Label && kind_ != Kind::RadioButton)) return;
  const std::string text = Caption();
  HDC dc = GetDC(handle_);
  HGDIOBJ old = SelectObject(dc, fontHandle_);
  SIZE extent = {0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(handle_, dc);
  if (kind_ == Kind::Label) {
    SetSize(extent.cx, metrics.tmHeight);
  } else {
    SetSize(extent.cx + RadioMarkRoom, Height());
  }
}

void Control::SetTextCentred(bool on) {
  if (kind_ != Kind::Label) return;
  const DWORD style = static_cast<DWORD>(GetWindowLongA(handle_, GWL_STYLE));
  const DWORD alignment = on ? SS_CENTER : SS_LEFTNOWORDWRAP;
  SetWindowLongA(handle_, GWL_STYLE, static_cast<LONG>((style & ~SS_TYPEMASK) | alignment));
  InvalidateRect(handle_, nullptr, TRUE);
}

int Control::TextWidth(const char* text, std::size_t length) const {
  if (length > INT_MAX) return INT_MAX;
  HDC dc = GetDC(handle_);
  HGDIOBJ old = SelectObject(dc, fontHandle_);
  SIZE extent = {0, 0};
  const BOOL measured = GetTextExtentPoint32A(dc, text, static_cast<int>(length), &extent);
  SelectObject(dc, old);
  ReleaseDC(handle_, dc);
  return measured ? extent.cx : INT_MAX;
}

int Control::LineHeight() const {
  HDC dc = GetDC(handle_);
  HGDIOBJ old = SelectObject(dc, fontHandle_);
  TEXTMETRICA metrics;
  const BOOL measured = GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(handle_, dc);
  return measured ? metrics.tmHeight : 0;
}

void Control::SetFont(const std::string& face, int height) {
  font_.face = face;
  font_.height = height;
  ApplyFont();
}

void Control::SetFontBold(bool bold) {
  font_.bold = bold;
  ApplyFont();
}

void Control::SetFontColour(Colour colour) {
  font_.colour = colour;
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void Control::SetBackground(Colour colour) {
  background_ = colour;
  if (ownBrush_) DeleteObject(ownBrush_);
  ownBrush_ = nullptr;
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void Control::SetTransparent(bool on) {
  transparent_ = on;
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void Control::ApplyFont() {
  HFONT font = CreateFontA(font_.height, 0, 0, 0, font_.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                           FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font_.face.c_str());
  SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (fontHandle_) DeleteObject(fontHandle_);
  fontHandle_ = font;
  FitToCaption();
}

bool Control::Enabled() const { return IsWindowEnabled(handle_) != 0; }

void Control::SetEnabled(bool enabled) { EnableWindow(handle_, enabled ? TRUE : FALSE); }

bool Control::Visible() const { return (GetWindowLongA(handle_, GWL_STYLE) & WS_VISIBLE) != 0; }

void Control::Show() { ShowWindow(handle_, SW_SHOW); }

void Control::Hide() { ShowWindow(handle_, SW_HIDE); }

bool Control::Checked() const {
  if (kind_ != Kind::RadioButton) return false;
  return SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Control::SetChecked(bool checked) {
  if (kind_ != Kind::RadioButton) return;
  if (checked && parent_) {
    for (Control* sibling : parent_->children_) {
      if (sibling != this && sibling->kind_ == Kind::RadioButton) {
        SendMessageA(sibling->handle_, BM_SETCHECK, BST_UNCHECKED, 0);
      }
    }
  }
  SendMessageA(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Control::SetPressedShift(int right, int down) {
  pressedRight_ = right;
  pressedDown_ = down;
}

void Control::DrawOwnerButton(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT face = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  Form* form = nullptr;
  for (Control* c = parent_; c; c = c->parent_) {
    if (c->kind_ == Kind::Form) form = static_cast<Form*>(c);
  }
  if (form && form->DefaultButton() == this) {
    FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&face, -1, -1);
  }
  DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));

  RECT textArea = face;
  if (pressed) OffsetRect(&textArea, pressedRight_, pressedDown_);
  const std::string text = Caption();
  HGDIOBJ old = SelectObject(dc, fontHandle_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, (item.itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT)
                                                   : ResolveColour(font_.colour));
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textArea,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old);

  if (item.itemState & ODS_FOCUS) {
    RECT focus = face;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}
