#include <gtest/gtest.h>

#include "SocketNotificationText.h"

namespace {

TEST(SocketNotificationText, TextAndCaptionOfEveryNotification) {
  struct Row {
    std::uint16_t code;
    std::int32_t value;
    SocketHandleType socket;
    const char* text;
    const char* caption;
  } rows[] = {
      {WM_SOCKETERROR, 10061, 1234, "WSAECONNREFUSED on socket 1234", "Message_Error"},
      {WM_SOCKETERROR, 10093, InvalidSocketHandle, "WSANOTINITIALISED on socket -1",
       "Message_Error"},
      {WM_SOCKETERROR, 10061 + 0x10000, 7, "WSAECONNREFUSED on socket 7", "Message_Error"},
      {WM_SOCKETERROR, 0, 7, "UNDEFINED WINSOCK ERROR on socket 7", "Message_Error"},
      {WM_SOCKETLOOKUP, 0, 5, "WM_SOCKETLOOKUP on socket 5", "Message_Lookup"},
      {WM_SOCKETCLOSE, 0, 88, "WM_SOCKETCLOSE on socket 88", "Message_Close"},
      {WM_SOCKETACCEPT, 0, 9, "WM_SOCKETACCEPT on socket 9", "Message_Accept"},
      {WM_SOCKETREAD, 100, 10, "WM_SOCKETREAD on socket 10", "Message_Read"},
      {WM_SOCKETCONNECT, 0, 11, "WM_SOCKETCONNECT on socket 11", "Message_Connect"},
      {WM_SOCKETWRITE, 0, 12, "WM_SOCKETWRITE on socket 12", "Message_Write"},
      {WM_SOCKETOOB, 0, InvalidSocketHandle, "WM_SOCKETOOB on socket -1", "Message_OOB"},
  };
  for (const Row& row : rows) {
    SocketMessage message;
    message.Code = row.code;
    message.Value = row.value;
    message.Socket = row.socket;
    EXPECT_EQ(NotificationText(message), row.text) << "code " << row.code;
    EXPECT_EQ(NotificationCaption(row.code), row.caption) << "code " << row.code;
  }
}

TEST(SocketNotificationText, NoCaptionForOtherCodes) {
  for (int code : {0x7400, 0x7408, 0x740A, 0}) {
    EXPECT_EQ(NotificationCaption(static_cast<std::uint16_t>(code)), "") << "code " << code;
  }
}

}  // namespace
