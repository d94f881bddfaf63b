#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KOLSocket.h"
#include "SocketTestSupport_win.h"
#include "WindowTestSupport_win.h"
#include "MethodThunks_win.h"

namespace {

using SocketPointer = std::unique_ptr<AsyncSocket>;

std::string Describe(const std::vector<RecordedBox>& boxes) {
  std::string text;
  for (const RecordedBox& box : boxes) text += "[" + box.Caption + ": " + box.Text + "] ";
  return text;
}

void DoNothing(void*, const SocketMessage&) {}

struct Row {
  UINT msg;
  LPARAM lParam;
  std::vector<std::pair<std::string, std::string>> boxes;  // caption, text
};

// Messages on the window of a socket that has no connection (handle -1).
const Row kRows[] = {
    {WM_SOCKETEVENT, FD_WRITE, {{"Message_Write", "WM_SOCKETWRITE on socket -1"}}},
    {WM_SOCKETEVENT, FD_OOB, {{"Message_OOB", "WM_SOCKETOOB on socket -1"}}},
    {WM_SOCKETEVENT, FD_ACCEPT, {{"Message_Accept", "WM_SOCKETACCEPT on socket -1"}}},
    {WM_SOCKETEVENT, FD_CONNECT, {{"Message_Connect", "WM_SOCKETCONNECT on socket -1"}}},
    {WM_SOCKETLOOKUP, 0, {{"Message_Lookup", "WM_SOCKETLOOKUP on socket -1"}}},
    {WM_SOCKETEVENT,
     MAKELONG(FD_CONNECT, 10061),
     {{"Message_Error", "WSAECONNREFUSED on socket -1"}}},
    {WM_SOCKETEVENT, MAKELONG(FD_READ, 10050), {{"Message_Error", "WSAENETDOWN on socket -1"}}},
};

TEST(SocketNotifications, WithoutAHandlerEachNotificationShowsItsBox) {
  MessageBoxRecorder recorder;
  SocketPointer socket(NewAsyncSocket());
  HWND window = socket->Window()->Handle;
  for (std::size_t r = 0; r < std::size(kRows); ++r) {
    const Row& row = kRows[r];
    recorder.Clear();
    SendMessageA(window, row.msg, 0, row.lParam);
    ASSERT_EQ(recorder.Boxes().size(), row.boxes.size())
        << "row " << r << ": " << Describe(recorder.Boxes());
    for (std::size_t i = 0; i < row.boxes.size(); ++i) {
      EXPECT_EQ(recorder.Boxes()[i].Caption, row.boxes[i].first) << "row " << r;
      EXPECT_EQ(recorder.Boxes()[i].Text, row.boxes[i].second) << "row " << r;
    }
  }
}

TEST(SocketNotifications, AReadWithoutSocketShowsTheErrorThenTheRead) {
  MessageBoxRecorder recorder;
  SocketPointer socket(NewAsyncSocket());
  SendMessageA(socket->Window()->Handle, WM_SOCKETEVENT, 0, FD_READ);
  ASSERT_EQ(recorder.Boxes().size(), 2u) << Describe(recorder.Boxes());
  EXPECT_EQ(recorder.Boxes()[0].Caption, "Message_Error");
  const std::string& errorText = recorder.Boxes()[0].Text;
  EXPECT_NE(errorText.rfind("WSA", 0), std::string::npos) << errorText;
  EXPECT_NE(errorText.find(" on socket -1"), std::string::npos) << errorText;
  EXPECT_EQ(recorder.Boxes()[1].Caption, "Message_Read");
  EXPECT_EQ(recorder.Boxes()[1].Text, "WM_SOCKETREAD on socket -1");
}

TEST(SocketNotifications, WithAHandlerThatDoesNothingNoBoxIsShown) {
  MessageBoxRecorder recorder;
  SocketPointer socket(NewAsyncSocket());
  SocketEvent nothing;
  nothing.Function = &DoNothing;
  for (SocketEvent* handler :
       {&socket->OnError, &socket->OnLookup, &socket->OnAccept, &socket->OnClose,
        &socket->OnConnect, &socket->OnRead, &socket->OnWrite, &socket->OnOOB}) {
    *handler = nothing;
  }
  HWND window = socket->Window()->Handle;
  for (const Row& row : kRows) SendMessageA(window, row.msg, 0, row.lParam);
  SendMessageA(window, WM_SOCKETEVENT, 0, FD_READ);
  socket->SendText("nowhere");  // fails: no socket
  EXPECT_TRUE(recorder.Boxes().empty()) << Describe(recorder.Boxes());
}

TEST(SocketNotifications, RealConnectAndCloseWithoutHandlersShowTheirBoxes) {
  MessageBoxRecorder recorder;
  LoopbackListener listener;
  SocketPointer socket(NewAsyncSocket());
  socket->SetPort(listener.Port());
  socket->SetAddress("127.0.0.1");
  socket->Connect();
  ASSERT_TRUE(PumpUntil([&] { return !recorder.Boxes().empty(); })) << "no box within 5 s";
  const std::string number = std::to_string(static_cast<int>(socket->SocketHandle));
  ASSERT_EQ(recorder.Boxes().size(), 1u) << Describe(recorder.Boxes());
  EXPECT_EQ(recorder.Boxes()[0].Caption, "Message_Connect");
  EXPECT_EQ(recorder.Boxes()[0].Text, "WM_SOCKETCONNECT on socket " + number);
  socket->Close();
  ASSERT_EQ(recorder.Boxes().size(), 2u) << Describe(recorder.Boxes());
  EXPECT_EQ(recorder.Boxes()[1].Caption, "Message_Close");
  EXPECT_EQ(recorder.Boxes()[1].Text, "WM_SOCKETCLOSE on socket " + number);
}

TEST(SocketNotifications, ARefusedConnectionWithoutHandlerNamesTheError) {
  MessageBoxRecorder recorder;
  SocketPointer socket(NewAsyncSocket());
  socket->SetPort(UnusedLoopbackPort());
  socket->SetAddress("127.0.0.1");
  socket->Connect();
  ASSERT_TRUE(PumpUntil([&] { return !recorder.Boxes().empty(); })) << "no box within 5 s";
  PumpPending();
  ASSERT_EQ(recorder.Boxes().size(), 1u) << Describe(recorder.Boxes());
  EXPECT_EQ(recorder.Boxes()[0].Caption, "Message_Error");
  EXPECT_EQ(recorder.Boxes()[0].Text,
            "WSAECONNREFUSED on socket " + std::to_string(static_cast<int>(socket->SocketHandle)));
  socket->OnClose.Function = &DoNothing;
}

TEST(SocketNotifications, NotificationsArrivingWhileABoxIsOpenShowTheirOwnBoxes) {
  MessageBoxRecorder recorder;
  SocketPointer socket(NewAsyncSocket());
  HWND window = socket->Window()->Handle;
  recorder.OnBox = [&](HWND) {
    if (recorder.Boxes().size() == 1) {
      PostMessageA(window, WM_SOCKETLOOKUP, 0, 0);
      PostMessageA(window, WM_SOCKETEVENT, 0, FD_WRITE);
    }
  };
  SendMessageA(window, WM_SOCKETEVENT, 0, FD_OOB);
  ASSERT_TRUE(PumpUntil([&] { return recorder.Boxes().size() >= 3; }))
      << Describe(recorder.Boxes());
  const std::vector<RecordedBox>& boxes = recorder.Boxes();
  ASSERT_EQ(boxes.size(), 3u) << Describe(boxes);
  EXPECT_EQ(boxes[0].Caption, "Message_OOB");
  EXPECT_EQ(boxes[1].Caption, "Message_Lookup");
  EXPECT_EQ(boxes[2].Caption, "Message_Write");
  EXPECT_GE(boxes[1].OpenBefore, 1) << "the first box was still open";
  EXPECT_GE(boxes[2].OpenBefore, 1) << "the first box was still open";
}

}  // namespace
