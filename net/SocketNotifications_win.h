#pragma once

#include "KOLSocket.h"

// The eight notification routines of an AsyncSocket. Each applies its effect (only NotifyRead
// has one: it receives the announced bytes into the queue), then calls the socket's matching
// handler or, when that is unassigned, shows a message box naming the notification and the
// socket, and returns when the user has dismissed it. Called by the socket itself only.
void NotifyError(AsyncSocket& socket, const SocketMessage& message);
void NotifyLookup(AsyncSocket& socket, const SocketMessage& message);
void NotifyClose(AsyncSocket& socket, const SocketMessage& message);
void NotifyAccept(AsyncSocket& socket, const SocketMessage& message);
void NotifyRead(AsyncSocket& socket, const SocketMessage& message);
void NotifyConnect(AsyncSocket& socket, const SocketMessage& message);
void NotifyWrite(AsyncSocket& socket, const SocketMessage& message);
void NotifyOOB(AsyncSocket& socket, const SocketMessage& message);
