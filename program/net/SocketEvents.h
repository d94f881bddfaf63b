#pragma once

#include <cstdint>

class AsyncSocket;

// A Windows Sockets handle, kept in a portable type: SOCKET is an unsigned integer as wide as a
// pointer. InvalidSocketHandle is INVALID_SOCKET; written in signed decimal it reads -1.
using SocketHandleType = std::uintptr_t;
constexpr SocketHandleType InvalidSocketHandle = ~SocketHandleType{0};

// Notification codes of a SocketMessage.
constexpr std::uint16_t WM_SOCKETERROR = 0x7401;
constexpr std::uint16_t WM_SOCKETCLOSE = 0x7402;
constexpr std::uint16_t WM_SOCKETREAD = 0x7403;
constexpr std::uint16_t WM_SOCKETCONNECT = 0x7404;
constexpr std::uint16_t WM_SOCKETACCEPT = 0x7405;
constexpr std::uint16_t WM_SOCKETWRITE = 0x7406;
constexpr std::uint16_t WM_SOCKETOOB = 0x7407;
constexpr std::uint16_t WM_SOCKETLOOKUP = 0x7409;

// Window messages of the socket window: WSAAsyncSelect posts WM_SOCKETEVENT; WM_SOCKETLOOKUP is
// accepted as a message too. The range is what PumpSocketMessages dispatches.
constexpr std::uint32_t WM_SOCKETEVENT = 0x7400;
constexpr std::uint32_t SocketMessageRangeFirst = 0x7400;
constexpr std::uint32_t SocketMessageRangeLast = 0x7409;

// What every notification hands to its handler.
struct SocketMessage {
  std::uint16_t Code = 0;  // one of the WM_SOCKET* notification codes above
  // WM_SOCKETERROR: the Windows Sockets error code (16 bits); WM_SOCKETREAD: the byte count the
  // platform reported readable; no meaning for the other codes.
  std::int32_t Value = 0;
  SocketHandleType Socket = InvalidSocketHandle;  // the socket's handle at the time of the event
  AsyncSocket* Sender = nullptr;                  // the socket that raises the notification
};

using SocketEventFunction = void (*)(void* object, const SocketMessage& message);

// A handler: a function and the object it receives. Unassigned while Function is null; an
// unassigned handler makes its notification show a message box instead. A handler whose function
// does nothing silences its notification.
struct SocketEvent {
  SocketEventFunction Function = nullptr;
  void* Object = nullptr;

  bool Assigned() const { return Function != nullptr; }
};

// A SocketEvent that calls object->*Method(message), for example
// MakeSocketEvent<HttpClient, &HttpClient::HandleRead>(this).
template <class T, void (T::*Method)(const SocketMessage&)>
SocketEvent MakeSocketEvent(T* object) {
  SocketEvent event;
  event.Function = [](void* target, const SocketMessage& message) {
    (static_cast<T*>(target)->*Method)(message);
  };
  event.Object = object;
  return event;
}
