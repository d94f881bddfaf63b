#include "SocketNotificationText.h"

#include "ErrorName.h"

namespace {

struct NotificationNames {
  std::uint16_t Code;
  const char* Name;
  const char* Caption;
};

constexpr NotificationNames kNotifications[] = {
    {WM_SOCKETERROR, "WM_SOCKETERROR", "Message_Error"},
    {WM_SOCKETLOOKUP, "WM_SOCKETLOOKUP", "Message_Lookup"},
    {WM_SOCKETCLOSE, "WM_SOCKETCLOSE", "Message_Close"},
    {WM_SOCKETACCEPT, "WM_SOCKETACCEPT", "Message_Accept"},
    {WM_SOCKETREAD, "WM_SOCKETREAD", "Message_Read"},
    {WM_SOCKETCONNECT, "WM_SOCKETCONNECT", "Message_Connect"},
    {WM_SOCKETWRITE, "WM_SOCKETWRITE", "Message_Write"},
    {WM_SOCKETOOB, "WM_SOCKETOOB", "Message_OOB"},
};

const NotificationNames* Find(std::uint16_t code) {
  for (const NotificationNames& names : kNotifications) {
    if (names.Code == code) return &names;
  }
  return nullptr;
}

}  // namespace

std::string NotificationCaption(std::uint16_t code) {
  const NotificationNames* names = Find(code);
  return names != nullptr ? names->Caption : "";
}

std::string NotificationText(const SocketMessage& message) {
  std::string text;
  if (message.Code == WM_SOCKETERROR) {
    text = ErrorName(message.Value & 0xFFFF);
  } else {
    const NotificationNames* names = Find(message.Code);
    if (names != nullptr) text = names->Name;
  }
  // A handle is an unsigned integer; the box writes it signed, so that "no socket" reads -1.
  return text + " on socket " + std::to_string(static_cast<std::intptr_t>(message.Socket));
}
