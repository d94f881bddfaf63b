#pragma once

#include <string>

#include "SocketEvents.h"

// The caption of the message box that a notification without handler shows ("Message_Read" for
// WM_SOCKETREAD), or empty text for a code that is no notification.
std::string NotificationCaption(std::uint16_t code);

// The text of that message box: for WM_SOCKETERROR the name of the error in the low 16 bits of
// the value, otherwise the code's name ("WM_SOCKETREAD"); then " on socket " and the socket
// handle in signed decimal (-1 when there is none).
std::string NotificationText(const SocketMessage& message);
