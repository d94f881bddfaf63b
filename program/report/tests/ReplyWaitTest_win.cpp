#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "ElapsedTime.h"
#include "ReplyWait_win.h"
#include "SendReport.h"

namespace {

// A dialog stand-in: its pump takes and dispatches one of the thread's messages and counts its
// passes.
class PumpingDialog final : public ReportDialog {
 public:
  bool waiting = true;
  int passes = 0;

  std::size_t ReasonButtonCount() const override { return 0; }
  bool IsReasonButtonChecked(std::size_t) const override { return false; }
  std::string ReasonButtonCaption(std::size_t) const override { return ""; }
  std::string OtherReasonText() const override { return ""; }
  std::string ProductCode() const override { return ""; }
  bool WaitingForReply() const override { return waiting; }
  void SetWaitingForReply(bool value) override { waiting = value; }
  bool DispatchOneMessage() override {
    ++passes;
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
    DispatchMessageA(&message);
    return true;
  }
};

// A tick counter that runs with the real one but is shifted, so that it wraps a chosen time after
// the wait has begun. It remembers its last reading.
std::atomic<std::uint32_t> TickOffset{0};
std::atomic<std::uint32_t> LastShiftedTick{0};
std::uint32_t ShiftedTicks() {
  const std::uint32_t now = GetTickCount() + TickOffset.load();
  LastShiftedTick = now;
  return now;
}

TEST(ReplyWait, RunsOutAfterTheLimitAcrossTheCounterWrap) {
  const struct {
    const char* name;
    std::uint32_t wrapAfterMs;  // how long after the start the counter wraps to 0
  } cases[] = {
      {"wraps 1 ms into the wait", 1},
      {"wraps midway", 1500},
      {"wraps just before the end", 2999},
  };
  for (const auto& c : cases) {
    TickOffset = 0u - GetTickCount() - c.wrapAfterMs;
    PumpingDialog dialog;
    const std::uint32_t start = ShiftedTicks();
    WaitForReply(dialog, start, ReplyTimeoutMs, ShiftedTicks);
    EXPECT_TRUE(dialog.waiting) << c.name;
    // The counter did wrap during the wait, and the wait did not end before the limit.
    EXPECT_LT(LastShiftedTick.load(), start) << c.name;
    EXPECT_GE(ElapsedMs(start, LastShiftedTick.load()), ReplyTimeoutMs) << c.name;
  }
}

TEST(ReplyWait, BlocksBetweenPassesInsteadOfPolling) {
  PumpingDialog dialog;
  TickOffset = 0;
  const std::uint32_t start = ShiftedTicks();
  WaitForReply(dialog, start, 300, ShiftedTicks);
  EXPECT_GE(ElapsedMs(start, LastShiftedTick.load()), 300u);
  // A polling loop makes many thousands of passes in 300 ms; a blocking one makes a pass per
  // arriving message, and none arrives here.
  EXPECT_GE(dialog.passes, 1);
  EXPECT_LE(dialog.passes, 5);
}

// A system that refuses every wait (as an old one refuses a wake mask with bits it does not
// know): the loop must sleep between its looks at the queue instead of spinning.
int RefusedWaits = 0;
bool RefusingWait(std::uint32_t) {
  ++RefusedWaits;
  return false;
}

TEST(ReplyWait, ARefusedWaitSleepsInsteadOfSpinning) {
  PumpingDialog dialog;
  TickOffset = 0;
  RefusedWaits = 0;
  const std::uint32_t start = ShiftedTicks();
  WaitForReply(dialog, start, 300, ShiftedTicks, RefusingWait);
  EXPECT_TRUE(dialog.waiting);
  EXPECT_GE(ElapsedMs(start, LastShiftedTick.load()), 300u);
  EXPECT_LT(ElapsedMs(start, LastShiftedTick.load()), 1000u) << "the time bound holds";
  // Sleeping FailedWaitSleepMaxMs between looks makes about 30 passes in 300 ms; a spin makes
  // many thousands.
  EXPECT_GE(RefusedWaits, 2);
  EXPECT_LE(RefusedWaits, 60);
  EXPECT_EQ(dialog.passes, RefusedWaits) << "one look at the queue before each wait";
}

TEST(ReplyWait, TheSleepAfterARefusedWaitIsShortAndNeverPastTheTimeLeft) {
  const struct {
    std::uint32_t remainingMs;
    std::uint32_t sleepMs;
  } rows[] = {{0, 0}, {1, 1}, {9, 9}, {10, 10}, {11, 10}, {3000, 10}};
  for (const auto& row : rows) {
    EXPECT_EQ(FailedWaitSleepMs(row.remainingMs), row.sleepMs) << "remaining " << row.remainingMs;
  }
}

// A message-only window of a class of its own whose messages go to `procedure`.
HWND MessageWindow(const char* className, WNDPROC procedure) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);
  return CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         windowClass.hInstance, nullptr);
}

// A window whose handler clears the flag, like the completion notification of the client.
PumpingDialog* NotifiedDialog = nullptr;
constexpr UINT NotifyMessage = WM_APP + 7;
LRESULT CALLBACK NotifyingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == NotifyMessage) {
    NotifiedDialog->SetWaitingForReply(false);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(ReplyWait, AMessageThatClearsTheFlagEndsTheWait) {
  HWND window = MessageWindow("ReplyWaitTestWindow", NotifyingWindowProc);
  ASSERT_NE(window, nullptr);
  PumpingDialog dialog;
  NotifiedDialog = &dialog;
  // Posted from another thread while the wait is blocked, as a socket notification arrives.
  std::thread poster([window] {
    Sleep(200);
    PostMessageA(window, NotifyMessage, 0, 0);
  });
  TickOffset = 0;
  const std::uint32_t start = ShiftedTicks();
  WaitForReply(dialog, start, 60000, ShiftedTicks);
  poster.join();
  EXPECT_FALSE(dialog.waiting);
  EXPECT_LT(ElapsedMs(start, LastShiftedTick.load()), 60000u);
  DestroyWindow(window);
}

// A window that posts itself the next message each time it handles one, as a server that sends
// without pause keeps the socket's read notifications coming: the queue never empties.
int EndlessMessagesHandled = 0;
constexpr UINT EndlessMessage = WM_APP + 8;
LRESULT CALLBACK EndlessWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == EndlessMessage) {
    ++EndlessMessagesHandled;
    PostMessageA(window, EndlessMessage, 0, 0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(ReplyWait, RunsOutWhileTheQueueNeverEmpties) {
  HWND window = MessageWindow("ReplyWaitEndlessWindow", EndlessWindowProc);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, EndlessMessage, 0, 0);
  PumpingDialog dialog;
  TickOffset = 0;
  const std::uint32_t start = ShiftedTicks();
  WaitForReply(dialog, start, 300, ShiftedTicks);
  EXPECT_TRUE(dialog.waiting);
  EXPECT_GE(ElapsedMs(start, LastShiftedTick.load()), 300u);
  EXPECT_GT(EndlessMessagesHandled, 1) << "the messages were dispatched during the wait";
  MSG message;
  EXPECT_TRUE(PeekMessageA(&message, window, EndlessMessage, EndlessMessage, PM_REMOVE))
      << "the wait ended with the next message still queued";
  DestroyWindow(window);
}

TEST(ReplyWait, EndsAtOnceWhenNotWaitingOrOutOfTime) {
  TickOffset = 0;
  PumpingDialog idle;
  idle.waiting = false;
  WaitForReply(idle, ShiftedTicks(), ReplyTimeoutMs, ShiftedTicks);
  EXPECT_EQ(idle.passes, 0);

  // The start lies more than the limit back: a Get that took the whole time itself.
  PumpingDialog late;
  WaitForReply(late, ShiftedTicks() - ReplyTimeoutMs - 1, ReplyTimeoutMs, ShiftedTicks);
  EXPECT_EQ(late.passes, 0);
  EXPECT_TRUE(late.waiting);
}

}  // namespace
