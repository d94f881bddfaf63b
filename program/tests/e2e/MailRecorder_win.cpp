// A stand-in mail program for the tests, registered as the mailto handler
// (HKCR\mailto\shell\open\command = "<this program>" "%1"). It appends the URI that it is given,
// as one line, to the file that the environment variable UNINSTALL_MAIL_RECORD names; the tests
// set that variable for the program they start, which hands it on through ShellExecuteA. Started
// without it (by any other program of the same Wine prefix) it records nothing. It never shows a
// window and ends at once.
#include <windows.h>

#include <string>

namespace {

// The text after the program's own path on the command line, without the pair of quotes that the
// registered command puts around "%1". The URI is taken as it stands, quotes inside it included.
std::string UriArgument(const std::string& commandLine) {
  std::size_t position = 0;
  if (!commandLine.empty() && commandLine[0] == '"') {
    position = commandLine.find('"', 1);
    position = position == std::string::npos ? commandLine.size() : position + 1;
  } else {
    while (position < commandLine.size() && commandLine[position] != ' ') ++position;
  }
  while (position < commandLine.size() && commandLine[position] == ' ') ++position;
  std::string uri = commandLine.substr(position);
  if (uri.size() >= 2 && uri.front() == '"' && uri.back() == '"')
    uri = uri.substr(1, uri.size() - 2);
  return uri;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("UNINSTALL_MAIL_RECORD", path, sizeof path);
  if (length == 0 || length >= sizeof path) return 0;
  const std::string line = UriArgument(GetCommandLineA()) + "\n";
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}
