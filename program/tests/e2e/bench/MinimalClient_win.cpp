// The baseline client of the benchmark: a window that, when it is closed, sends the same GET as
// Uninstall.exe to the same server with one blocking socket, reads until the reply's "OK" line or
// the server's close, and ends. Argument: host:port (a dotted IPv4 address).
#include <winsock2.h>
// After winsock2.h, which must come first.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string Host;
unsigned short Port = 80;

void SendReportBlocking() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return;
  SOCKET connection = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(Port);
  address.sin_addr.s_addr = inet_addr(Host.c_str());
  if (connection != INVALID_SOCKET &&
      connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request =
        "GET /stat/uninstall.php?prj=Bench&reason=Other%3a+&os=Windows+XP HTTP/1.1\r\n"
        "User-Agent: KOL-HTTP\r\nHost: " +
        Host + "\r\n\r\n";
    send(connection, request.data(), static_cast<int>(request.size()), 0);
    std::string reply;
    char buffer[1024];
    while (reply.size() < 4 || reply.compare(reply.size() - 4, 4, "OK\r\n") != 0) {
      const int got = recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(got));
    }
  }
  if (connection != INVALID_SOCKET) closesocket(connection);
  WSACleanup();
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    ShowWindow(window, SW_HIDE);
    SendReportBlocking();
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
  const std::string argument = commandLine;
  const std::size_t colon = argument.find(':');
  Host = argument.substr(0, colon);
  if (colon != std::string::npos)
    Port = static_cast<unsigned short>(std::atoi(argument.c_str() + colon + 1));
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "MinimalClient";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "Uninstall", WS_OVERLAPPEDWINDOW, 324,
                                199, 430, 328, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, show);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
