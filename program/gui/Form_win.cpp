#include "Form_win.h"

#include "Application_win.h"
#include "WindowClass_win.h"

namespace {

HWND TopLevelOf(HWND window) {
  while (window && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) window = GetParent(window);
  return window;
}

}  // namespace

Form::Form() : Control(Kind::Form, nullptr) {}

Form* Form::New(HWND parent, const std::string& caption) {
  RegisterLayerClass(FormClassName, &Form::WindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  auto* form = new Form();
  form->font_.colour = Colour::System(COLOR_WINDOWTEXT);
  form->background_ = Colour::System(COLOR_BTNFACE);
  HWND window = CreateWindowExA(
      0, FormClassName, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
      CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, parent, nullptr, GetModuleHandleA(nullptr), form);
  if (!window) {
    delete form;
    return nullptr;
  }
  return form;
}

LRESULT CALLBACK Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    form->Attach(window);
  }
  auto* self = static_cast<Form*>(FromHandle(window));
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleChildMessage(message, wParam, lParam, result)) return result;
  HWND window = handle_;
  switch (message) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(fontHandle_);
    case WM_SETFOCUS:
      if (focusControl_ && focusControl_->Handle() && IsWindowVisible(focusControl_->Handle()) &&
          IsWindowEnabled(focusControl_->Handle())) {
        SetFocus(focusControl_->Handle());
        return 0;
      }
      break;
    case WM_GETMINMAXINFO:
      if (notResizable_) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = info->ptMaxTrackSize.x = fixedSize_.cx;
        info->ptMinTrackSize.y = info->ptMaxTrackSize.y = fixedSize_.cy;
        return 0;
      }
      break;
    case WM_NCHITTEST:
      if (notResizable_) {
        const LRESULT hit = DefWindowProcA(window, message, wParam, lParam);
        return hit >= HTLEFT && hit <= HTBOTTOMRIGHT ? HTBORDER : hit;
      }
      break;
    case WM_ENDSESSION:
      // The logon is ending: no close handler runs and nothing is sent; the process ends now.
      if (wParam && MainForm() == this) {
        DestroyWindow(window);
        ExitProcess(0);
      }
      return 0;
    case WM_NCDESTROY: {
      const LRESULT done = DefWindowProcA(window, message, wParam, lParam);
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      ForgetWindow();
      if (MainForm() == this) SetMainForm(nullptr);
      for (auto release = releases_.rbegin(); release != releases_.rend(); ++release) {
        release->first(release->second);
      }
      releases_.clear();
      DeleteChildren();
      delete this;
      return done;
    }
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void Form::Close() {
  if (onClose_.function) {
    bool permitted = true;
    onClose_.function(onClose_.object, this, permitted);
    if (!permitted) return;
  }
  onClose_ = CloseHandler();
  if (MainForm() == this) {
    PostQuitMessage(0);
  } else {
    DestroyWindow(handle_);
  }
}

void Form::Destroy() {
  if (handle_) DestroyWindow(handle_);
}

DWORD Form::Style() const { return static_cast<DWORD>(GetWindowLongA(handle_, GWL_STYLE)); }

void Form::SetStyle(DWORD style) {
  const DWORD visible = Style() & WS_VISIBLE;
  SetWindowLongA(handle_, GWL_STYLE, static_cast<LONG>((style & ~WS_VISIBLE) | visible));
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

DWORD Form::ExStyle() const { return static_cast<DWORD>(GetWindowLongA(handle_, GWL_EXSTYLE)); }

void Form::SetExStyle(DWORD exStyle) {
  SetWindowLongA(handle_, GWL_EXSTYLE, static_cast<LONG>(exStyle));
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Form::MakeNotResizable() {
  fixedSize_.cx = Width();
  fixedSize_.cy = Height();
  notResizable_ = true;
}

void Form::SetIcons(HICON large, HICON small) {
  if (large) SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
  if (small) SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void Form::ReleaseWithForm(void (*release)(void* object), void* object) {
  releases_.emplace_back(release, object);
}

bool Form::OfferEnterKey(const MSG& message) {
  // With no control focused, the system hands keys to the active window as system keys; without
  // Alt held (bit 29 clear) that is still the plain Enter key.
  const bool plainKey = message.message == WM_KEYDOWN || message.message == WM_KEYUP;
  const bool systemKey = (message.message == WM_SYSKEYDOWN || message.message == WM_SYSKEYUP) &&
                         (message.lParam & (1L << 29)) == 0;
  if (!plainKey && !systemKey) return false;
  if (message.wParam != VK_RETURN) return false;
  Form* form = HoldingWindow(message.hwnd);
  return form && form->TakeEnterKey(message);
}

Form* Form::HoldingWindow(HWND window) {
  HWND top = TopLevelOf(window);
  if (!top || !IsOfLayerClass(top, FormClassName)) return nullptr;
  return static_cast<Form*>(FromHandle(top));
}

bool Form::TakeEnterKey(const MSG& message) {
  Control* button = defaultButton_;
  if (!button || !button->Handle() || !IsWindowVisible(button->Handle()) || !button->Enabled()) {
    return false;
  }
  HWND focus = GetFocus();
  if (focus && focus != handle_ && focus != button->Handle()) {
    Control* focused = FromHandle(focus);
    if (!focused || focused->GetKind() != Kind::EditBox) return false;
  }
  if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
    // A held key repeats its key-down; the button is pressed once.
    if (message.lParam & (1L << 30)) return true;
    SendMessageA(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  } else {
    SendMessageA(button->Handle(), WM_LBUTTONUP, 0, 0);
  }
  return true;
}
