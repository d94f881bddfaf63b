/*
 * Delivers a socket's notifications to its handlers. Each call is synchronous: the AsyncSocket
 * code that raised the notification goes on only after the handler, or the message box shown in
 * its place, is done.
 */
#include "SocketNotifications_win.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "SocketNotificationText.h"

namespace {

// The handler is taken by value: it may reassign its own slot while it runs.
void CallOrShow(const SocketEvent handler, const SocketMessage& message) {
  if (handler.Assigned()) {
    handler.Function(handler.Object, message);
    return;
  }
  const std::string text = NotificationText(message);
  const std::string caption = NotificationCaption(message.Code);
  // The box runs its own message loop, so further socket messages can be dispatched while it is
  // open.
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

}  // namespace

void NotifyError(AsyncSocket& socket, const SocketMessage& message) {
  CallOrShow(socket.OnError, message);
}

void NotifyLookup(AsyncSocket& socket, const SocketMessage& message) {
  CallOrShow(socket.OnLookup, message);
}

// Close runs this before closesocket and leaves the queue alone, so the handler can still read
// what was received.
void NotifyClose(AsyncSocket& socket, const SocketMessage& message) {
  CallOrShow(socket.OnClose, message);
}

void NotifyAccept(AsyncSocket& socket, const SocketMessage& message) {
  CallOrShow(socket.OnAccept, message);
}

void NotifyRead(AsyncSocket& socket, const SocketMessage& message) {
  // Read at once what was announced, so nothing waits in the platform's buffer.
  if (message.Value > 0) {
    ReceivedChunk chunk;
    chunk.Block = std::make_unique<char[]>(static_cast<std::size_t>(message.Value));
    chunk.Length = message.Value;
    // Length goes in as the announced count and comes back as the received one: 1000 announced and
    // 600 received queues 600. A result of -1 has already gone to NotifyError, and the block is
    // dropped.
    socket.ReceiveBuffer(chunk.Block.get(), chunk.Length);
    if (chunk.Length != -1) socket.receiveQueue_.Append(std::move(chunk));
  }
  CallOrShow(socket.OnRead, message);
}

void NotifyConnect(AsyncSocket& socket, const SocketMessage& message) {
  CallOrShow(socket.OnConnect, message);
}

void NotifyWrite(AsyncSocket& socket, const SocketMessage& message) {
  CallOrShow(socket.OnWrite, message);
}

void NotifyOOB(AsyncSocket& socket, const SocketMessage& message) {
  CallOrShow(socket.OnOOB, message);
}
