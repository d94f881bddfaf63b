#include "SocketNotifications_win.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "SocketNotificationText.h"

namespace {

// Each notification code and the handler of the socket that it calls.
struct NotificationHandler {
  std::uint16_t code;
  SocketEvent AsyncSocket::*handler;
};

constexpr NotificationHandler NotificationHandlers[] = {
    {WM_SOCKETERROR, &AsyncSocket::OnError},   {WM_SOCKETCLOSE, &AsyncSocket::OnClose},
    {WM_SOCKETREAD, &AsyncSocket::OnRead},     {WM_SOCKETCONNECT, &AsyncSocket::OnConnect},
    {WM_SOCKETACCEPT, &AsyncSocket::OnAccept}, {WM_SOCKETWRITE, &AsyncSocket::OnWrite},
    {WM_SOCKETOOB, &AsyncSocket::OnOOB},       {WM_SOCKETLOOKUP, &AsyncSocket::OnLookup},
};

// The handler is taken by value: it may reassign its own slot while it runs.
void CallOrShow(const SocketEvent handler, const SocketMessage& message) {
  if (handler.Assigned()) {
    handler.Function(handler.Object, message);
    return;
  }
  const std::string text = NotificationText(message);
  const std::string caption = NotificationCaption(message.Code);
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

}  // namespace

void RaiseNotification(AsyncSocket& socket, const SocketMessage& message) {
  // Read at once what was announced, so nothing waits in the platform's buffer.
  if (message.Code == WM_SOCKETREAD && message.Value > 0) {
    ReceivedChunk chunk;
    chunk.Block = std::make_unique<char[]>(static_cast<std::size_t>(message.Value));
    chunk.Length = message.Value;
    socket.ReceiveBuffer(chunk.Block.get(), chunk.Length);
    if (chunk.Length != -1) socket.receiveQueue_.Append(std::move(chunk));
  }
  for (const NotificationHandler& entry : NotificationHandlers) {
    if (entry.code == message.Code) {
      CallOrShow(socket.*entry.handler, message);
      return;
    }
  }
}
