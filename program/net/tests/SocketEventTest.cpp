#include <gtest/gtest.h>

#include "SocketEvents.h"

namespace {

struct Receiver {
  void Handle(const SocketMessage& message) {
    ++calls;
    lastCode = message.Code;
    lastValue = message.Value;
  }
  int calls = 0;
  std::uint16_t lastCode = 0;
  std::int32_t lastValue = 0;
};

TEST(SocketEvent, UnassignedUntilItHasAFunction) {
  SocketEvent event;
  EXPECT_FALSE(event.Assigned());
  Receiver receiver;
  event.Object = &receiver;
  EXPECT_FALSE(event.Assigned()) << "an object alone does not assign it";
}

TEST(SocketEvent, MakeSocketEventCallsTheMemberOfItsObject) {
  Receiver first;
  Receiver second;
  SocketEvent event = MakeSocketEvent<Receiver, &Receiver::Handle>(&second);
  ASSERT_TRUE(event.Assigned());
  EXPECT_EQ(event.Object, &second);
  SocketMessage message;
  message.Code = WM_SOCKETREAD;
  message.Value = 42;
  event.Function(event.Object, message);
  EXPECT_EQ(first.calls, 0);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(second.lastCode, WM_SOCKETREAD);
  EXPECT_EQ(second.lastValue, 42);
}

TEST(SocketMessage, ANewMessageNamesNoSocket) {
  SocketMessage message;
  EXPECT_EQ(message.Socket, InvalidSocketHandle);
  EXPECT_EQ(static_cast<std::intptr_t>(message.Socket), -1);
  EXPECT_EQ(message.Sender, nullptr);
}

}  // namespace
