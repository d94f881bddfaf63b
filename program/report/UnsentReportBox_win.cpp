#include "UnsentReportBox_win.h"

#include <windows.h>

#include "UnsentReportNotice.h"

namespace {

// A dialog template built in memory (there is no resource script for the report layer): the
// header, then each control aligned to 4 bytes, every text in UTF-16, each word in the layout
// that DialogBoxIndirectParamA reads.
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, short width, short height, const char* title, WORD controls) {
    AddDword(style);
    AddDword(0);  // extended style
    Add(controls);
    Add(0);  // x
    Add(0);  // y
    Add(static_cast<WORD>(width));
    Add(static_cast<WORD>(height));
    Add(0);  // no menu
    Add(0);  // the dialog class
    AddText(title);
    Add(8);  // DS_SETFONT: the point size, then the face
    AddText("MS Sans Serif");
  }

  // A system control by its class atom (0x0080 button, 0x0081 edit, 0x0082 static).
  void AddControl(WORD classAtom, DWORD style, short x, short y, short width, short height, WORD id,
                  const char* text) {
    while (count_ % 2 != 0) Add(0);
    AddDword(WS_CHILD | WS_VISIBLE | style);
    AddDword(0);
    Add(static_cast<WORD>(x));
    Add(static_cast<WORD>(y));
    Add(static_cast<WORD>(width));
    Add(static_cast<WORD>(height));
    Add(id);
    Add(0xFFFF);
    Add(classAtom);
    AddText(text);
    Add(0);  // no creation data
  }

  // The words, on the 4-byte boundary that the template must begin on; null when they did not
  // fit the buffer.
  const DLGTEMPLATE* Get() const {
    return count_ <= Capacity ? reinterpret_cast<const DLGTEMPLATE*>(words_) : nullptr;
  }

 private:
  // Room for the header and three controls with the texts that this file gives them.
  static constexpr int Capacity = 512;

  void Add(WORD word) {
    if (count_ < Capacity) words_[count_] = word;
    ++count_;
  }
  void AddDword(DWORD value) {
    Add(LOWORD(value));
    Add(HIWORD(value));
  }
  // The fixed texts here are plain ASCII, so each byte is its own UTF-16 unit.
  void AddText(const char* text) {
    for (; *text; ++text) Add(static_cast<unsigned char>(*text));
    Add(0);
  }

  alignas(4) WORD words_[Capacity] = {};
  int count_ = 0;
};

INT_PTR CALLBACK UnsentReportProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetDlgItemTextA(dialog, UnsentReportTextId, reinterpret_cast<const char*>(lParam));
      // The whole text selected in the focused box: Ctrl+C copies it at once.
      HWND text = GetDlgItem(dialog, UnsentReportTextId);
      SetFocus(text);
      SendMessageA(text, EM_SETSEL, 0, -1);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// The thread's windows that were disabled around the dialog, to be enabled again. The survey's
// thread has a handful (the form, the socket's hidden window); the enumeration stops at the bound.
struct DisabledWindows {
  HWND windows[64];
  int count = 0;
};

BOOL CALLBACK DisableEnabledWindow(HWND window, LPARAM list) {
  auto* disabled = reinterpret_cast<DisabledWindows*>(list);
  if (disabled->count == 64) return FALSE;
  if (IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    disabled->windows[disabled->count++] = window;
  }
  return TRUE;
}

}  // namespace

void ShowUnsentReport(const std::string& mailText) {
  DialogTemplate form(DS_MODALFRAME | DS_SETFONT | DS_CENTER | DS_SETFOREGROUND | WS_POPUP |
                          WS_CAPTION | WS_SYSMENU,
                      260, 150, "Uninstall", 3);
  form.AddControl(0x0082, SS_LEFT | SS_NOPREFIX, 7, 7, 246, 20, 0xFFFF, UnsentReportIntro);
  form.AddControl(0x0081,
                  ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
                  7, 30, 246, 92, UnsentReportTextId, "");
  form.AddControl(0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP, 203, 128, 50, 14, IDOK, "OK");

  // Without an owner (the survey's form may be hidden by now) the dialog disables no window of
  // its own accord; the survey's form, still visible after a close by its close box, would take a
  // second close meanwhile. So the thread's windows are disabled around it, as a task-modal
  // message box does.
  DisabledWindows disabled;
  EnumThreadWindows(GetCurrentThreadId(), DisableEnabledWindow,
                    reinterpret_cast<LPARAM>(&disabled));
  const INT_PTR shown =
      form.Get()
          ? DialogBoxIndirectParamA(GetModuleHandleA(nullptr), form.Get(), nullptr,
                                    UnsentReportProc, reinterpret_cast<LPARAM>(mailText.c_str()))
          : -1;
  for (int i = 0; i < disabled.count; ++i) EnableWindow(disabled.windows[i], TRUE);
  // Should the dialog not come up, the plain message box still tells the user (its text can be
  // copied with Ctrl+C where the system offers that).
  if (shown == -1) {
    const std::string text = std::string(UnsentReportIntro) + "\r\n\r\n" + mailText;
    MessageBoxA(nullptr, text.c_str(), "Uninstall", MB_OK | MB_ICONWARNING | MB_TASKMODAL);
  }
}
