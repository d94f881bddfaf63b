#pragma once

// AsyncSocket: an IPv4 TCP client connection over Windows Sockets 1.1 that never blocks on
// network traffic. The connection is started with a non-blocking connect; the platform reports
// progress by posting window messages to the socket's own hidden window, whose method turns them
// into the eight notifications below. Received bytes are read as soon as they are announced and
// queued; the user takes them by count or by line.
//
// Threads: everything, creation and destruction included, runs on the one GUI thread.
//
// When handlers run: a notification is raised while the thread dispatches messages (the program's
// message loop, any loop of the user that pumps messages, PumpSocketMessages, and the modal loop
// of a notification's message box) and, synchronously, from inside the socket's own operations:
//   - OnError: from any operation whose platform call fails (NewAsyncSocket, Connect, Close,
//     SendBuffer, SendText, ReceiveBuffer, CheckSocketResult, the destructor; an error during
//     NewAsyncSocket can only show its box, no handler is assigned yet), and from dispatch when an
//     event arrives with an error (a refused connect, for example);
//   - OnClose: from Close, from Connect on an open socket (for the old handle), from the
//     destructor on an open socket, and from dispatch for the peer's close; the peer's close
//     first dispatches the read notifications already posted, so they come before it;
//   - OnError also from dispatch when the rest of a SendText fails to go on a write event;
//   - OnConnect, OnRead, OnAccept, OnWrite, OnOOB, OnLookup: from message dispatch only. OnRead
//     runs after the announced bytes have been queued (value = the count announced); OnWrite
//     runs for a write event only while the socket's write events are not its own (they become
//     its own, for the rest of its life, once SendText has had bytes wait and selected them);
//     OnLookup runs when the name that SetAddress looks up has been found, and for a
//     WM_SOCKETLOOKUP posted to the window by anyone else;
//   - OnError also from dispatch when a lookup fails that a Connect waits for.
// Handlers may therefore run nested, while another operation of the same socket is further down
// the stack, and they may call the socket's operations (Close, ReadLine, SendText, ...). A
// handler must not delete its own socket; the owner deletes it outside any of its handlers.
// A handler left unassigned makes its notification show a message box (MB_OK, no owner) naming
// the notification and the socket handle; the box's modal loop goes on dispatching messages.
//
// Ownership and lifetime: NewAsyncSocket creates a socket on the heap; the owner releases it with
// `delete`, which is the Destroy operation: it closes an open socket (raising its close
// notification), cleans up Windows Sockets when it is the last live socket, destroys the hidden
// window and frees the queued bytes. The first live socket starts Windows Sockets (version 1.1).
//
// Errors: no operation returns an error. Every platform call that fails with -1 raises OnError
// with the Windows Sockets error code; the operation then goes on with its remaining steps.

#include <cstdint>
#include <memory>
#include <string>

#ifdef _WIN32
// <windows.h> (through winspool.h) defines SetPort as a macro for SetPortA, which would rename
// AsyncSocket::SetPort in whichever file includes it first. Taken in here once, with the macro
// removed; <windows.h> has an include guard, so a later include does not bring it back.
#include <windows.h>
#undef SetPort
#endif

#include "ErrorName.h"
#include "ReceiveQueue.h"
#include "SocketEvents.h"

struct SocketWindow;
struct WindowMessage;

// The peer's address in the byte layout of sockaddr_in (16 bytes): family AF_INET (2), port and
// IPv4 address in network byte order, sin_zero all zero.
struct Ipv4SocketAddress {
  std::uint16_t sin_family = 0;
  std::uint16_t sin_port = 0;
  std::uint32_t sin_addr = 0;
  unsigned char sin_zero[8] = {};
};

class AsyncSocket {
 public:
  // Destroy: see the header comment.
  ~AsyncSocket();
  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;

  // Sets the port when 1 <= port <= 65535; any other value leaves the port as it was.
  void SetPort(std::int32_t port);
  // Takes a dotted IPv4 address at once. Any other text is a host name: the address becomes
  // 255.255.255.255 and the name is looked up asynchronously (WSAAsyncGetHostByName, answered
  // to the socket's window); SetAddress returns at once and reports nothing itself. When the
  // answer comes, a found name sets the address and raises OnLookup, then runs a Connect that was
  // called meanwhile. A name that cannot be resolved leaves the address as it is and fails the
  // Connect that uses it (waiting, or made later): OnError with the lookup's error
  // (WSAHOST_NOT_FOUND, ...), and no socket is opened. A new SetAddress, and the destructor,
  // cancel a lookup in progress.
  void SetAddress(const std::string& text);
  // Closes any open socket (with its close notification), opens a new one, selects the read,
  // connect and close events and starts a non-blocking connect to RemoteAddress. The outcome
  // arrives later as OnConnect, or as OnError (for example WSAECONNREFUSED). While a lookup of
  // SetAddress is in progress, the open and the connect wait for its answer.
  void Connect();
  // Raises the close notification with the still-open handle, then closes it; nothing when no
  // socket is open.
  void Close();

  // One send of count bytes; count becomes the number of bytes taken, or -1 (with OnError).
  void SendBuffer(const void* data, std::int32_t& count);
  // Sends the whole text, without blocking: what the platform does not take at once (its send
  // buffer is full: 8 KB on old Windows, and a long report is about 100 KB) is kept and sent
  // when the platform reports that it can take more (FD_WRITE), in order, behind any bytes of
  // earlier calls that still wait. A failed send raises OnError once and drops the rest; Close
  // (and Connect, the destructor, the peer's close) drops what still waits.
  void SendText(const std::string& text);
  // The bytes of SendText that still wait for the platform to take them.
  std::int32_t UnsentCount() const { return static_cast<std::int32_t>(unsent_.size()); }
  // One recv into buffer; count (in: room, out: received) becomes the count, 0, or -1.
  void ReceiveBuffer(void* buffer, std::int32_t& count);

  // The received bytes not yet taken, see ReceivedChunkQueue.
  std::int32_t BufferedCount() const { return receiveQueue_.BufferedCount(); }
  std::int32_t ReadBytes(void* buffer, std::int32_t count) {
    return receiveQueue_.ReadBytes(buffer, count);
  }
  // The line before the first delimiter byte (a CR before an LF delimiter stays in it); empty
  // text for an empty line and for "no complete line yet": compare BufferedCount to tell.
  std::string ReadLine(char delimiter) { return receiveQueue_.ReadLine(delimiter); }

  // Dispatches the messages of the socket's range already waiting for its window.
  void PumpSocketMessages();
  // Raises OnError with WSAGetLastError when result is -1; returns result unchanged.
  std::int32_t CheckSocketResult(std::int32_t result);

  // The hidden window that receives this socket's messages (its Handle is the HWND).
  SocketWindow* Window() const { return window_; }

  Ipv4SocketAddress RemoteAddress;
  SocketHandleType SocketHandle = InvalidSocketHandle;

  // Handlers of the eight notifications; see the header comment for when each may run.
  SocketEvent OnError;
  SocketEvent OnLookup;
  SocketEvent OnAccept;
  SocketEvent OnClose;
  SocketEvent OnConnect;
  SocketEvent OnRead;
  SocketEvent OnWrite;
  SocketEvent OnOOB;

 private:
  friend AsyncSocket* NewAsyncSocket();
  friend void RaiseNotification(AsyncSocket& socket, const SocketMessage& message);
  AsyncSocket() = default;

  void Initialize();
  // Ends a lookup that SetAddress started and whose answer has not come, and drops a connect
  // that waits for it.
  void CancelLookup();
  // The answer of the pending lookup (the lParam of its WM_SOCKETLOOKUP).
  void LookupAnswered(std::uint32_t lParam);
  void PeerClosed();
  // WSAAsyncSelect of the socket's window and WM_SOCKETEVENT for these events.
  void SelectEvents(long events);
  // Sends from the front of unsent_ until all is taken or the platform refuses.
  void SendUnsent();
  // Adds FD_WRITE to the selected events, once per connection.
  void WaitForWriteEvent();
  void Notify(std::uint16_t code, std::int32_t value);
  static void SocketWindowProc(void* object, WindowMessage& message);

  SocketWindow* window_ = nullptr;
  ReceivedChunkQueue receiveQueue_;
  // The platform's task handle of the lookup in progress (null when none) and the buffer that
  // the platform fills with its answer.
  void* lookupTask_ = nullptr;
  std::unique_ptr<char[]> lookupBuffer_;
  // Connect was called while the lookup was in progress: it runs when the answer comes.
  bool connectWhenResolved_ = false;
  // The error of the last SetAddress's lookup, 0 when it found its name (or was not needed).
  int lookupError_ = 0;
  // Bytes of SendText not yet taken by the platform, and whether the current connection has
  // FD_WRITE selected for them. Once any connection of the socket has had it, the socket's write
  // events are its own: each sends what waits and none raises OnWrite.
  std::string unsent_;
  bool writeSelected_ = false;
  bool ownsWriteEvents_ = false;
  // The most bytes handed to one send: a count the platform's int holds.
  static constexpr int MaxSendChunk = 64 * 1024;
};

// Creates a socket with no connection, port 0 and address 0.0.0.0. The first live socket starts
// Windows Sockets. Nothing here asks the name service.
AsyncSocket* NewAsyncSocket();
