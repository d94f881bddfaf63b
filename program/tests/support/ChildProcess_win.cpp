/*
 * Runs a child process with its standard output redirected into an anonymous pipe, and gives tests
 * small helpers for the program folder and the user's registry. RunChild alternates between
 * emptying the pipe and a short wait on the process, so output is collected while the child runs
 * and one thread is enough. Its results gather in a ChildResult whose defaults stand for a child
 * that never started.
 */
#include "ChildProcess_win.h"

namespace {

void DrainPipe(HANDLE pipe, std::string& output) {
  DWORD available = 0;
  // Peeking first keeps ReadFile from blocking on an empty pipe. Peek fails once the write side is
  // gone and nothing is left, which ends the loop too.
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    char buffer[4096];
    DWORD got = 0;
    const DWORD want = available < sizeof buffer ? available : sizeof buffer;
    if (!ReadFile(pipe, buffer, want, &got, nullptr) || got == 0) return;
    output.append(buffer, got);
  }
}

}  // namespace

ChildResult RunChild(const std::string& commandLine, DWORD timeoutMs) {
  ChildResult result;
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return result;
  // CreatePipe made both ends inheritable; the child is to get only the write end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  std::string mutableLine = commandLine;
  const DWORD start = GetTickCount();
  result.started = CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process) != 0;
  // The child holds its own inherited copy by now, so this one is closed whether or not the start
  // succeeded.
  CloseHandle(writeEnd);
  if (!result.started) {
    CloseHandle(readEnd);
    return result;
  }

  for (;;) {
    // Emptied on each round, because a child that fills the pipe would block in its write and
    // never end.
    DrainPipe(readEnd, result.output);
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
      result.finished = true;
      break;
    }
    // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    if (GetTickCount() - start >= timeoutMs) {
      TerminateProcess(process.hProcess, 259);
      // Termination is asynchronous, so the exit code is read only after this bounded wait.
      WaitForSingleObject(process.hProcess, 5000);
      break;
    }
  }
  result.elapsedMs = GetTickCount() - start;
  // Picks up what the child wrote between the last drain and its end.
  DrainPipe(readEnd, result.output);
  GetExitCodeProcess(process.hProcess, &result.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(readEnd);
  return result;
}

std::string TestProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  // For "C:\t\a.exe" the last separator is at 4, so five characters, "C:\t\", remain.
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

bool SetUserRegistryString(const std::string& key, const std::string& name,
                           const std::string& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The size counts the terminating null, which REG_SZ data should include.
  const LONG status =
      RegSetValueExA(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}

void DeleteUserRegistryKey(const std::string& key) {
  RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}
