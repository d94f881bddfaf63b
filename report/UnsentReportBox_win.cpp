#include "UnsentReportBox_win.h"

#include <windows.h>

#include <vector>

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
    while (words_.size() % 2 != 0) Add(0);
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

  // The words on a 4-byte boundary, as the template must begin.
  const DLGTEMPLATE* Get() {
    aligned_.assign((words_.size() + 1) / 2, 0);
    CopyMemory(aligned_.data(), words_.data(), words_.size() * sizeof(WORD));
    return reinterpret_cast<const DLGTEMPLATE*>(aligned_.data());
  }

 private:
  void Add(WORD word) { words_.push_back(word); }
  void AddDword(DWORD value) {
    Add(LOWORD(value));
    Add(HIWORD(value));
  }
  // The fixed texts here are plain ASCII, so each byte is its own UTF-16 unit.
  void AddText(const char* text) {
    for (; *text; ++text) Add(static_cast<unsigned char>(*text));
    Add(0);
  }

  std::vector<WORD> words_;
  std::vector<DWORD> aligned_;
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

BOOL CALLBACK DisableEnabledWindow(HWND window, LPARAM disabled) {
  if (IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    reinterpret_cast<std::vector<HWND>*>(disabled)->push_back(window);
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
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), DisableEnabledWindow,
                    reinterpret_cast<LPARAM>(&disabled));
  const INT_PTR shown =
      DialogBoxIndirectParamA(GetModuleHandleA(nullptr), form.Get(), nullptr, UnsentReportProc,
                              reinterpret_cast<LPARAM>(mailText.c_str()));
  for (HWND window : disabled) EnableWindow(window, TRUE);
  // Should the dialog not come up, the plain message box still tells the user (its text can be
  // copied with Ctrl+C where the system offers that).
  if (shown == -1) {
    const std::string text = std::string(UnsentReportIntro) + "\r\n\r\n" + mailText;
    MessageBoxA(nullptr, text.c_str(), "Uninstall", MB_OK | MB_ICONWARNING | MB_TASKMODAL);
  }
}
