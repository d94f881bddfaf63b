#include <windows.h>
#include <winsock.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "KOLSocket.h"
#include "SendBufferSeam_win.h"
#include "SocketNotifications_win.h"
#include "MethodThunks_win.h"

static_assert(sizeof(SOCKET) == sizeof(SocketHandleType) && std::is_unsigned<SOCKET>::value,
              "SocketHandleType holds a SOCKET");
static_assert(InvalidSocketHandle == INVALID_SOCKET, "the same invalid handle");
static_assert(sizeof(Ipv4SocketAddress) == sizeof(sockaddr_in) &&
                  offsetof(Ipv4SocketAddress, sin_port) == offsetof(sockaddr_in, sin_port) &&
                  offsetof(Ipv4SocketAddress, sin_addr) == offsetof(sockaddr_in, sin_addr),
              "RemoteAddress has the layout of sockaddr_in");

namespace {

// The number of live sockets in the process: Windows Sockets is started with the first and
// cleaned up with the last. GUI thread only.
std::int32_t SocketRefCount = 0;

// The answer buffers of lookups cancelled before their answer came (see CancelLookup). One per
// cancelled lookup, 1 KB each; the program cancels at most one per report. GUI thread only.
std::vector<std::unique_ptr<char[]>> RetiredLookupBuffers;

constexpr std::int32_t SocketError = -1;

// The send buffer of new connections that a test build sets (SendBufferSeam_win.h); 0 keeps the
// system's.
int ConnectionSendBufferBytes = 0;

std::int32_t AsResult(SOCKET handle) {
  return handle == INVALID_SOCKET ? SocketError : static_cast<std::int32_t>(handle);
}

}  // namespace

void SetConnectionSendBufferBytes(int bytes) { ConnectionSendBufferBytes = bytes; }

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
  SocketHandle = InvalidSocketHandle;
  RemoteAddress.sin_family = AF_INET;
  RemoteAddress.sin_addr = inet_addr("0.0.0.0");
  SetPort(0);
  WindowMethod method;
  method.Function = &AsyncSocket::SocketWindowProc;
  method.Object = this;
  window_ = NewSocketWindow(method);
}

AsyncSocket::~AsyncSocket() {
  Close();
  CancelLookup();
  if (SocketRefCount == 1) CheckSocketResult(WSACleanup());
  delete window_;
  window_ = nullptr;
  receiveQueue_.Clear();
  --SocketRefCount;
}

void AsyncSocket::SetPort(std::int32_t port) {
  if (port >= 1 && port <= 65535) RemoteAddress.sin_port = htons(static_cast<u_short>(port));
}

void AsyncSocket::SetAddress(const std::string& text) {
  CancelLookup();
  lookupError_ = 0;
  RemoteAddress.sin_addr = inet_addr(text.c_str());
  if (RemoteAddress.sin_addr != INADDR_NONE) return;
  // A name is looked up by the platform on a thread of its own, which posts the answer to this
  // socket's window: a name server that never answers cannot hold the GUI thread. Until the answer
  // comes the address stays INADDR_NONE.
  HWND window = window_ != nullptr ? window_->Handle : nullptr;
  if (window == nullptr) return;
  lookupBuffer_ = std::make_unique<char[]>(MAXGETHOSTSTRUCT);
  lookupTask_ = WSAAsyncGetHostByName(window, WM_SOCKETLOOKUP, text.c_str(), lookupBuffer_.get(),
                                      MAXGETHOSTSTRUCT);
  if (lookupTask_ == nullptr) {
    // Reported by the Connect that would use the address, as every failed lookup is: a handler
    // may not be assigned yet.
    lookupBuffer_.reset();
    lookupError_ = WSAGetLastError() != 0 ? WSAGetLastError() : WSANO_RECOVERY;
  }
}

void AsyncSocket::CancelLookup() {
  connectWhenResolved_ = false;
  if (lookupTask_ == nullptr) return;
  // The platform may still be writing the answer into the buffer when the cancellation comes (a
  // request that has just completed cannot be cancelled, and not every implementation stops its
  // lookup thread), so the buffer is kept for the rest of the process rather than freed under it.
  // The answer itself can no longer reach this socket: it is posted to the socket's own window,
  // which goes with the socket, and a later answer names a task that is no longer this socket's.
  WSACancelAsyncRequest(static_cast<HANDLE>(lookupTask_));
  RetiredLookupBuffers.push_back(std::move(lookupBuffer_));
  lookupTask_ = nullptr;
}

void AsyncSocket::LookupAnswered(std::uint32_t lParam) {
  const bool connect = connectWhenResolved_;
  connectWhenResolved_ = false;
  lookupTask_ = nullptr;
  const std::unique_ptr<char[]> buffer = std::move(lookupBuffer_);
  const int error = WSAGETASYNCERROR(lParam);
  const auto* host = reinterpret_cast<const hostent*>(buffer.get());
  if (error != 0 || host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr) {
    lookupError_ = error != 0 ? error : WSANO_DATA;
    if (connect) Connect();
    return;
  }
  std::memcpy(&RemoteAddress.sin_addr, host->h_addr_list[0], sizeof RemoteAddress.sin_addr);
  Notify(WM_SOCKETLOOKUP, 0);
  if (connect) Connect();
}

void AsyncSocket::Connect() {
  Close();
  if (lookupTask_ != nullptr) {
    connectWhenResolved_ = true;
    return;
  }
  // A name that could not be resolved fails the connection, with the lookup's error, as a
  // refused one fails with its own; no socket is opened for it.
  if (lookupError_ != 0) {
    WSASetLastError(lookupError_);
    CheckSocketResult(SocketError);
    return;
  }
  // Close has left no socket open, so a new one is made every time.
  SocketHandle = socket(AF_INET, SOCK_STREAM, 0);
  CheckSocketResult(AsResult(SocketHandle));
  if (ConnectionSendBufferBytes > 0 && SocketHandle != INVALID_SOCKET) {
    CheckSocketResult(setsockopt(SocketHandle, SOL_SOCKET, SO_SNDBUF,
                                 reinterpret_cast<const char*>(&ConnectionSendBufferBytes),
                                 sizeof ConnectionSendBufferBytes));
  }
  SelectEvents(FD_READ | FD_CONNECT | FD_CLOSE);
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
  Notify(WM_SOCKETCLOSE, 0);
  CheckSocketResult(closesocket(SocketHandle));
  SocketHandle = InvalidSocketHandle;
  // What the closed connection did not take is not sent on another.
  unsent_.clear();
  writeSelected_ = false;
}

void AsyncSocket::SelectEvents(long events) {
  HWND window = window_ != nullptr ? window_->Handle : nullptr;
  CheckSocketResult(WSAAsyncSelect(SocketHandle, window, WM_SOCKETEVENT, events));
}

void AsyncSocket::PeerClosed() {
  if (SocketHandle == InvalidSocketHandle) return;
  // Read notifications already posted come before the close, so no received byte is reported
  // after it.
  PumpSocketMessages();
  Close();
}

void AsyncSocket::SendBuffer(const void* data, std::int32_t& count) {
  count = send(SocketHandle, static_cast<const char*>(data), count, 0);
  CheckSocketResult(count);
}

void AsyncSocket::SendText(const std::string& text) {
  // Bytes already waiting go first: the new text waits behind them for the next write event.
  const bool waiting = !unsent_.empty();
  unsent_ += text;
  if (!waiting) SendUnsent();
}

void AsyncSocket::SendUnsent() {
  // Sends until the platform has taken everything or refuses with would-block. Only that
  // refusal makes Windows Sockets post a write event once it can take more (a send that takes
  // part of its bytes does not), so a partial send is followed by another at once. What is taken
  // leaves unsent_ at once, and handlers run only as the last step: one may call SendText or
  // Close, which change unsent_.
  while (!unsent_.empty()) {
    const int chunk = unsent_.size() < static_cast<std::size_t>(MaxSendChunk)
                          ? static_cast<int>(unsent_.size())
                          : MaxSendChunk;
    const int taken = send(SocketHandle, unsent_.data(), chunk, 0);
    if (taken > 0) {
      unsent_.erase(0, static_cast<std::size_t>(taken));
      continue;
    }
    if (taken == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) {
      // The connection cannot carry the rest; reported once, and nothing more is tried on it.
      unsent_.clear();
      CheckSocketResult(SocketError);
      return;
    }
    // Refused with would-block, or (never seen) nothing taken without an error: the next write
    // event, or the next SendText, goes on.
    WaitForWriteEvent();
    return;
  }
}

void AsyncSocket::WaitForWriteEvent() {
  if (writeSelected_) return;
  // Selected only once bytes wait: an owner whose sends are never refused sees no write events
  // it did not ask for. From now on every write event of this socket is its own, also one that
  // comes after its connection has closed (the platform may have posted it before), which must
  // not reach an owner that has no write handler.
  writeSelected_ = true;
  ownsWriteEvents_ = true;
  SelectEvents(FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
}

void AsyncSocket::ReceiveBuffer(void* buffer, std::int32_t& count) {
  count = recv(SocketHandle, static_cast<char*>(buffer), count, 0);
  CheckSocketResult(count);
}

void AsyncSocket::PumpSocketMessages() {
  // Without a window, a filter of null would take every window's messages.
  if (window_ == nullptr || window_->Handle == nullptr) return;
  MSG message;
  while (PeekMessageA(&message, window_->Handle, SocketMessageRangeFirst, SocketMessageRangeLast,
                      PM_REMOVE)) {
    DispatchMessageA(&message);
  }
}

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
  RaiseNotification(*this, message);
}

void AsyncSocket::SocketWindowProc(void* object, WindowMessage& message) {
  AsyncSocket& socket = *static_cast<AsyncSocket*>(object);
  if (message.msg == WM_SOCKETLOOKUP) {
    if (socket.lookupTask_ != nullptr &&
        reinterpret_cast<HANDLE>(message.wParam) == static_cast<HANDLE>(socket.lookupTask_)) {
      socket.LookupAnswered(static_cast<std::uint32_t>(message.lParam));
      return;
    }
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
  // Every Windows Sockets error lies above WSABASEERR (10000); anything else is no error.
  if (error > WSABASEERR) {
    WSASetLastError(error);
    socket.CheckSocketResult(SocketError);
    return;
  }
  switch (event) {
    case FD_READ: {
      u_long readable = 0;
      socket.CheckSocketResult(ioctlsocket(socket.SocketHandle, FIONREAD, &readable));
      socket.Notify(WM_SOCKETREAD, static_cast<std::int32_t>(readable));
      break;
    }
    case FD_WRITE:
      if (socket.ownsWriteEvents_) {
        socket.SendUnsent();
      } else {
        socket.Notify(WM_SOCKETWRITE, 0);
      }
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
