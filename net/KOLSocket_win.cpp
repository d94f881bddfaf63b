/*
 * Runs a TCP connection through Winsock, with its events arriving as messages to a window the
 * socket owns. Connect ties the handle to that window; SocketWindowProc turns socket messages into
 * codes for Notify, which passes them to the matching notification routine. Failed calls take the
 * same path: CheckSocketResult reports them as WM_SOCKETERROR, not by an exception. A socket is
 * made with NewAsyncSocket and needs its address and port set before Connect; its events arrive
 * only while its thread dispatches messages.
 */
#include <windows.h>
#include <winsock.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "KOLSocket.h"
#include "SocketNotifications_win.h"
#include "objects_win.h"

static_assert(sizeof(SOCKET) == sizeof(SocketHandleType) && std::is_unsigned<SOCKET>::value,
              "SocketHandleType holds a SOCKET");
static_assert(InvalidSocketHandle == INVALID_SOCKET, "the same invalid handle");
// Connect copies RemoteAddress byte for byte into a sockaddr_in, which works only while size and
// field offsets agree.
static_assert(sizeof(Ipv4SocketAddress) == sizeof(sockaddr_in) &&
                  offsetof(Ipv4SocketAddress, sin_port) == offsetof(sockaddr_in, sin_port) &&
                  offsetof(Ipv4SocketAddress, sin_addr) == offsetof(sockaddr_in, sin_addr),
              "RemoteAddress has the layout of sockaddr_in");

namespace {

// The number of live sockets in the process: Windows Sockets is started with the first and
// cleaned up with the last. GUI thread only.
std::int32_t SocketRefCount = 0;

constexpr std::int32_t SocketError = -1;

std::int32_t AsResult(SOCKET handle) {
  return handle == INVALID_SOCKET ? SocketError : static_cast<std::int32_t>(handle);
}

}  // namespace

// Counts the socket before Initialize, which starts Windows Sockets only when it finds the count
// at 1. The destructor takes the count back, so a socket made any other way would upset it.
AsyncSocket* NewAsyncSocket() {
  ++SocketRefCount;
  auto* socket = new AsyncSocket();
  socket->Initialize();
  return socket;
}

void AsyncSocket::Initialize() {
  if (SocketRefCount == 1) {
    // WSAStartup reports failure by other values than -1, so a failed start is not reported
    // here; the socket calls that follow fail with WSANOTINITIALISED and report that.
    WSADATA data;
    CheckSocketResult(WSAStartup(0x0101, &data));
  }
  // Asked and discarded: the first lookups prime the platform's name service.
  gethostbyname("");
  const unsigned char anyAddress[4] = {0, 0, 0, 0};
  gethostbyaddr(reinterpret_cast<const char*>(anyAddress), 4, AF_INET);
  gethostbyname("");

  SocketHandle = InvalidSocketHandle;
  RemoteAddress.sin_family = AF_INET;
  RemoteAddress.sin_addr = inet_addr("0.0.0.0");
  SetPort(0);
  WindowMethod method;
  method.Function = &AsyncSocket::SocketWindowProc;
  method.Object = this;
  window_ = NewSocketWindow(method);
}

// Close comes first because closesocket needs Windows Sockets still running. The count is lowered
// last, so 1 here still means that this is the last socket.
AsyncSocket::~AsyncSocket() {
  Close();
  if (SocketRefCount == 1) CheckSocketResult(WSACleanup());
  delete window_;
  window_ = nullptr;
  receiveQueue_.Clear();
  --SocketRefCount;
}

// Ignores a port outside 1 to 65535 and keeps the earlier one: 80 is stored in network byte order,
// 70000 changes nothing.
void AsyncSocket::SetPort(std::int32_t port) {
  if (port >= 1 && port <= 65535) RemoteAddress.sin_port = htons(static_cast<u_short>(port));
}

// Tries the text as a dotted address first and asks the name service only when that fails; the
// lookup blocks the calling thread. Of several addresses found, the first is taken.
void AsyncSocket::SetAddress(const std::string& text) {
  RemoteAddress.sin_addr = inet_addr(text.c_str());
  if (RemoteAddress.sin_addr != INADDR_NONE) return;
  // A name the name service cannot resolve leaves INADDR_NONE; the later connect reports it.
  const hostent* host = gethostbyname(text.c_str());
  if (host != nullptr && host->h_addr_list != nullptr && host->h_addr_list[0] != nullptr) {
    std::memcpy(&RemoteAddress.sin_addr, host->h_addr_list[0], sizeof RemoteAddress.sin_addr);
  }
}

void AsyncSocket::Connect() {
  Close();
  if (SocketHandle == InvalidSocketHandle) {
    SocketHandle = socket(AF_INET, SOCK_STREAM, 0);
    CheckSocketResult(AsResult(SocketHandle));
  }
  HWND window = window_ != nullptr ? window_->Handle : nullptr;
  // WSAAsyncSelect also makes the socket non-blocking, so the connect below normally fails with
  // WSAEWOULDBLOCK; that is no error, and the outcome arrives later as FD_CONNECT.
  CheckSocketResult(
      WSAAsyncSelect(SocketHandle, window, WM_SOCKETEVENT, FD_READ | FD_CONNECT | FD_CLOSE));
  sockaddr_in address;
  std::memcpy(&address, &RemoteAddress, sizeof address);
  if (connect(SocketHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
          SOCKET_ERROR &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    CheckSocketResult(SocketError);
  }
}

void AsyncSocket::Close() {
  if (SocketHandle == InvalidSocketHandle) return;
  // Announced while the handle is still open. The handle is cleared only after closesocket, so
  // that an error message from there carries its value too.
  Notify(WM_SOCKETCLOSE, 0);
  CheckSocketResult(closesocket(SocketHandle));
  SocketHandle = InvalidSocketHandle;
}

void AsyncSocket::PeerClosed() {
  if (SocketHandle == InvalidSocketHandle) return;
  // Read notifications already posted come before the close, so no received byte is reported
  // after it.
  PumpSocketMessages();
  // A handler run by the pump may have closed the socket already; Close then returns at once.
  Close();
}

// The count goes in as the bytes offered and comes back as send's result: 500 offered and 300
// taken gives 300, a failure -1.
void AsyncSocket::SendBuffer(const void* data, std::int32_t& count) {
  count = send(SocketHandle, static_cast<const char*>(data), count, 0);
  CheckSocketResult(count);
}

void AsyncSocket::SendText(const std::string& text) {
  auto count = static_cast<std::int32_t>(text.size());
  SendBuffer(text.data(), count);
}

void AsyncSocket::ReceiveBuffer(void* buffer, std::int32_t& count) {
  count = recv(SocketHandle, static_cast<char*>(buffer), count, 0);
  CheckSocketResult(count);
}

void AsyncSocket::PumpSocketMessages() {
  // Without a window, a filter of null would take every window's messages.
  if (window_ == nullptr || window_->Handle == nullptr) return;
  MSG message;
  // Dispatching leads back into SocketWindowProc, so handlers run inside this loop, before it
  // returns.
  while (PeekMessageA(&message, window_->Handle, SocketMessageRangeFirst, SocketMessageRangeLast,
                      PM_REMOVE)) {
    DispatchMessageA(&message);
  }
}

// Must directly follow the call it checks, since another socket call could replace the thread's
// last error.
std::int32_t AsyncSocket::CheckSocketResult(std::int32_t result) {
  if (result == SocketError) Notify(WM_SOCKETERROR, WSAGetLastError() & 0xFFFF);
  return result;
}

void AsyncSocket::Notify(std::uint16_t code, std::int32_t value) {
  SocketMessage message;
  message.Code = code;
  message.Value = value;
  message.Socket = SocketHandle;
  message.Sender = this;
  switch (code) {
    case WM_SOCKETERROR:
      NotifyError(*this, message);
      break;
    case WM_SOCKETLOOKUP:
      NotifyLookup(*this, message);
      break;
    case WM_SOCKETCLOSE:
      NotifyClose(*this, message);
      break;
    case WM_SOCKETACCEPT:
      NotifyAccept(*this, message);
      break;
    case WM_SOCKETREAD:
      NotifyRead(*this, message);
      break;
    case WM_SOCKETCONNECT:
      NotifyConnect(*this, message);
      break;
    case WM_SOCKETWRITE:
      NotifyWrite(*this, message);
      break;
    case WM_SOCKETOOB:
      NotifyOOB(*this, message);
      break;
    default:
      break;
  }
}

void AsyncSocket::SocketWindowProc(void* object, WindowMessage& message) {
  AsyncSocket& socket = *static_cast<AsyncSocket*>(object);
  if (message.msg == WM_SOCKETLOOKUP) {
    socket.Notify(WM_SOCKETLOOKUP, 0);
    return;
  }
  if (message.msg != WM_SOCKETEVENT) {
    HWND window = socket.window_ != nullptr ? socket.window_->Handle : nullptr;
    message.result = DefWindowProcA(window, message.msg, message.wParam, message.lParam);
    return;
  }
  // wParam, the socket the platform names, is not examined: the window serves one socket.
  const int error = WSAGETSELECTERROR(message.lParam);
  const int event = WSAGETSELECTEVENT(message.lParam);
  // Puts the error back as the last error, where CheckSocketResult looks for it. A refused
  // connection, 10061, thus reaches OnError and not OnConnect.
  if (error > 10000) {
    WSASetLastError(error);
    socket.CheckSocketResult(SocketError);
    return;
  }
  switch (event) {
    case FD_READ: {
      u_long readable = 0;
      // FIONREAD tells how many bytes can be read now, and NotifyRead sizes its block by that.
      // With 0 nothing is received, but OnRead still runs.
      socket.CheckSocketResult(ioctlsocket(socket.SocketHandle, FIONREAD, &readable));
      socket.Notify(WM_SOCKETREAD, static_cast<std::int32_t>(readable));
      break;
    }
    case FD_WRITE:
      socket.Notify(WM_SOCKETWRITE, 0);
      break;
    case FD_OOB:
      socket.Notify(WM_SOCKETOOB, 0);
      break;
    case FD_ACCEPT:
      socket.Notify(WM_SOCKETACCEPT, 0);
      break;
    case FD_CONNECT:
      socket.Notify(WM_SOCKETCONNECT, 0);
      break;
    case FD_CLOSE:
      socket.PeerClosed();
      break;
    default:
      break;
  }
}
