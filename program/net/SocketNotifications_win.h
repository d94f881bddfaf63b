#pragma once

#include "KOLSocket.h"

// Raises one notification of an AsyncSocket, the one that message.Code names (WM_SOCKETERROR to
// WM_SOCKETLOOKUP). A read notification first applies its effect: the announced bytes
// (message.Value) are received into the socket's queue. Then the socket's matching handler is
// called or, when that is unassigned, a message box names the notification and the socket and
// this returns when the user has dismissed it. Any other code raises nothing. Called by the
// socket itself (and by its tests).
void RaiseNotification(AsyncSocket& socket, const SocketMessage& message);
