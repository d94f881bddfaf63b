#include "ProgramUnderTest_win.h"

#include <tlhelp32.h>

#include <cstring>
#include <fstream>

#include "ChildProcess_win.h"
#include "SurveyWindow_win.h"
#include "WindowText_win.h"

namespace {

const char MailCommandKey[] = "mailto\\shell\\open\\command";

// When a process was created and when it ended, in the 100 ns units of FILETIME; false when
// they cannot be read. The end is 0 while it runs.
bool LifetimeOf(HANDLE process, ULONGLONG& created, ULONGLONG& exited) {
  FILETIME times[4];
  if (!GetProcessTimes(process, &times[0], &times[1], &times[2], &times[3])) return false;
  created = (static_cast<ULONGLONG>(times[0].dwHighDateTime) << 32) | times[0].dwLowDateTime;
  exited = (static_cast<ULONGLONG>(times[1].dwHighDateTime) << 32) | times[1].dwLowDateTime;
  return true;
}

std::string ImageOf(HANDLE process) {
  char path[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  if (!QueryFullProcessImageNameA(process, 0, path, &length)) return "<unknown program>";
  const std::string image(path, length);
  const std::size_t slash = image.find_last_of('\\');
  return slash == std::string::npos ? image : image.substr(slash + 1);
}

// The processes still there that `parent` (which has ended; its handle is held) started, opened
// for waiting and ending. The parent's id alone does not name them: Wine soon hands a freed id
// out again, so a process whose own parent ended long ago (one of Wine's services, or a program
// of a test running beside this one) names as its parent an id that a later program, such as
// the one under test, has got since. A child of the program was created while it ran.
std::vector<HANDLE> ChildProcessesOf(DWORD parentId, HANDLE parent) {
  std::vector<HANDLE> children;
  ULONGLONG parentCreated = 0, parentExited = 0;
  if (!LifetimeOf(parent, parentCreated, parentExited)) return children;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return children;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ParentProcessID != parentId || entry.th32ProcessID == parentId) continue;
    HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE,
                               entry.th32ProcessID);
    if (!child) continue;
    ULONGLONG childCreated = 0, childExited = 0;
    if (LifetimeOf(child, childCreated, childExited) && childCreated >= parentCreated &&
        childCreated <= parentExited) {
      children.push_back(child);
    } else {
      CloseHandle(child);
    }
  }
  CloseHandle(snapshot);
  return children;
}

}  // namespace

MailHandlerOverride::MailHandlerOverride(const std::string& command) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, MailCommandKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    char value[1024] = {};
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
        ERROR_SUCCESS) {
      hadCommand_ = true;
      previous_ = value;
    }
    RegCloseKey(key);
  }
  if (command.empty()) {
    const LONG status = RegDeleteKeyA(HKEY_CLASSES_ROOT, MailCommandKey);
    applied_ = status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    return;
  }
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, MailCommandKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) == ERROR_SUCCESS) {
    applied_ =
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>(command.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
}

MailRecording::MailRecording(const std::string& testName)
    : path_(TestProgramFolder() + "e2e-mail-" + testName + ".txt") {
  DeleteFileA(path_.c_str());
  handler_ = std::make_unique<MailHandlerOverride>("\"" + TestProgramFolder() +
                                                   "MailRecorder.exe\" \"%1\"");
}

MailRecording::~MailRecording() {
  handler_.reset();
  DeleteFileA(path_.c_str());
}

void MailRecording::Clear() const { DeleteFileA(path_.c_str()); }

std::vector<std::string> MailRecording::Mails(std::size_t expected) const {
  std::vector<std::string> mails = ReadLines(path_);
  for (int i = 0; i < 100 && mails.size() < expected; ++i) {
    Sleep(50);
    mails = ReadLines(path_);
  }
  return mails;
}

MailHandlerOverride::~MailHandlerOverride() {
  if (!hadCommand_) {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, MailCommandKey);
    return;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, MailCommandKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) == ERROR_SUCCESS) {
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(previous_.c_str()),
                   static_cast<DWORD>(previous_.size() + 1));
    RegCloseKey(key);
  }
}

ProgramUnderTest::ProgramUnderTest(const std::string& program, const std::string& argument,
                                   const std::string& mailRecord)
    : run_("\"" + TestProgramFolder() + program + "\" " + argument,
           {{"UNINSTALL_MAIL_RECORD", mailRecord}}) {}

bool ProgramUnderTest::WaitForDialog(unsigned timeoutMs) {
  SurveyWindow survey;
  // The form is taken once all of its controls are there.
  form_ = run_.WaitForWindow([&survey](HWND window) { return ReadSurveyWindow(window, survey); },
                             timeoutMs);
  if (!form_) return false;
  edit_ = survey.edit;
  button_ = survey.button;
  reasons_ = survey.reasons;
  threadId_ = GetWindowThreadProcessId(form_, nullptr);
  return true;
}

HWND ProgramUnderTest::ReasonButton(const std::string& caption) const {
  for (HWND radio : reasons_) {
    if (TextOf(radio) == caption) return radio;
  }
  return nullptr;
}

void ProgramUnderTest::Type(const std::string& text) {
  for (char c : text) {
    PostMessageA(edit_, WM_CHAR, static_cast<unsigned char>(c), 1);
  }
}

void ProgramUnderTest::Choose(const std::string& reasonCaption) {
  PostMessageA(ReasonButton(reasonCaption), BM_CLICK, 0, 0);
}

void ProgramUnderTest::UncheckEveryReason() {
  for (HWND radio : reasons_) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(radio, BM_SETCHECK, BST_UNCHECKED, 0, SMTO_ABORTIFHUNG, 2000, &result);
  }
}

void ProgramUnderTest::Close(CloseWay way) {
  switch (way) {
    case CloseWay::Button:
      PostMessageA(button_, BM_CLICK, 0, 0);
      break;
    case CloseWay::EnterKey:
      // Scan code 0x1C; the key-up has the previous-state and transition bits.
      PostMessageA(edit_, WM_KEYDOWN, VK_RETURN, 0x001C0001);
      PostMessageA(edit_, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001u));
      break;
    case CloseWay::CloseBox:
      PostMessageA(form_, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
  }
}

void ProgramUnderTest::PostQuit() { PostThreadMessageA(threadId_, WM_QUIT, 0, 0); }

HWND ProgramUnderTest::WaitForDialogBox(unsigned timeoutMs) const {
  return run_.WaitForWindow(
      [](HWND window) { return ClassOf(window) == "#32770" && TextOf(window) == "Uninstall"; },
      timeoutMs);
}

std::string UnsentReportText(HWND box) { return TextOf(GetDlgItem(box, 100)); }

bool ProgramUnderTest::WaitForExit(unsigned timeoutMs) {
  const DWORD start = GetTickCount();
  if (!run_.WaitForExit(timeoutMs, exitCode_)) return false;
  exitTick_ = GetTickCount();
  // Programs that it started through the shell (the mail handler) may still be running; they are
  // waited for within what is left of the bound, and ended when they outlast it.
  const std::vector<HANDLE> children = ChildProcessesOf(run_.ProcessId(), run_.Process());
  childrenSeenAtExit_ = children.size();
  bool allEnded = true;
  for (HANDLE child : children) {
    const DWORD used = GetTickCount() - start;
    if (WaitForSingleObject(child, used < timeoutMs ? timeoutMs - used : 0) != WAIT_OBJECT_0) {
      outlasting_ += (outlasting_.empty() ? "" : ", ") + ImageOf(child);
      TerminateProcess(child, 259);
      allEnded = false;
    }
    CloseHandle(child);
  }
  return allEnded;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  return lines;
}
