#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ThunkPageLog_win.h"
#include "MethodThunks_win.h"

namespace {

struct Recorded {
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  int calls = 0;
};

void RecordAndAnswer(void* object, WindowMessage& message) {
  auto& recorded = *static_cast<Recorded*>(object);
  recorded.msg = message.msg;
  recorded.wParam = message.wParam;
  recorded.lParam = message.lParam;
  ++recorded.calls;
  message.result = static_cast<LRESULT>(message.wParam + static_cast<WPARAM>(message.lParam));
}

void RecordOnly(void* object, WindowMessage& message) {
  ++static_cast<Recorded*>(object)->calls;
  static_cast<Recorded*>(object)->msg = message.msg;
}

WindowMethod Method(WindowMethodFunction function, void* object) {
  WindowMethod method;
  method.Function = function;
  method.Object = object;
  return method;
}

unsigned char* Bytes(WNDPROC thunk) {
  return reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(thunk));
}

std::ptrdiff_t OffsetIn(const unsigned char* page, WNDPROC thunk) { return Bytes(thunk) - page; }

std::int32_t Rel32At(const unsigned char* at) {
  std::int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// A plain window of our own, whose procedure the test sets to a thunk: messages then travel the
// real way, through the window system's call of the thunk.
class PlainWindow {
 public:
  PlainWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ThunkPoolTestWindow";
    RegisterClassA(&windowClass);
    handle = CreateWindowExA(0, "ThunkPoolTestWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  }
  ~PlainWindow() {
    SetWindowLongPtrA(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcA));
    DestroyWindow(handle);
  }
  void Use(WNDPROC procedure) {
    SetWindowLongPtrA(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
  }
  HWND handle;
};

class ThunkPool : public ::testing::Test {
 protected:
  void TearDown() override {
    for (WNDPROC thunk : thunks) ReleaseMethodThunk(thunk);
  }
  WNDPROC Take(WindowMethodFunction function = &RecordAndAnswer) {
    WNDPROC thunk = CreateMethodThunk(Method(function, &recorded));
    if (thunk != nullptr) thunks.push_back(thunk);
    return thunk;
  }
  void GiveBack(WNDPROC thunk) {
    ReleaseMethodThunk(thunk);
    thunks.erase(std::find(thunks.begin(), thunks.end(), thunk));
  }

  ThunkPageLog log;
  Recorded recorded;
  std::vector<WNDPROC> thunks;
};

TEST_F(ThunkPool, APageServes101ThunksAndTheNextPageChainsToIt) {
  ASSERT_NE(Take(), nullptr);
  ASSERT_EQ(log.Allocated.size(), 1u) << "the first thunk allocates a page";
  for (int i = 0; i < 100; ++i) ASSERT_NE(Take(), nullptr) << "thunk " << i + 2;
  EXPECT_EQ(log.Allocated.size(), 1u) << "the next 100 allocate nothing";
  WNDPROC first_on_second_page = Take();
  ASSERT_EQ(log.Allocated.size(), 2u) << "the 102nd allocates a second page";
  unsigned char* second = log.Allocated[1];
  EXPECT_EQ(OffsetIn(second, first_on_second_page), 1310);
  void* previous_page = nullptr;
  std::memcpy(&previous_page, second, sizeof previous_page);
  EXPECT_EQ(previous_page, log.Allocated[0]) << "offset 0 holds the older page";
  void* first_previous = reinterpret_cast<void*>(1);
  std::memcpy(&first_previous, log.Allocated[0], sizeof first_previous);
  EXPECT_EQ(first_previous, nullptr) << "the first page ends the chain";
}

TEST_F(ThunkPool, PageLayout) {
  WNDPROC thunk = Take();
  ASSERT_EQ(log.Allocated.size(), 1u);
  const unsigned char* page = log.Allocated[0];
  EXPECT_EQ(page[4], 0x59) << "pop ecx";
  EXPECT_EQ(page[5], 0xE9) << "jmp rel32";
  // The jump's target lies in this program's code, not in the page.
  const std::uintptr_t dispatch =
      reinterpret_cast<std::uintptr_t>(page + 10) + static_cast<std::uintptr_t>(Rel32At(page + 6));
  EXPECT_FALSE(dispatch >= reinterpret_cast<std::uintptr_t>(page) &&
               dispatch < reinterpret_cast<std::uintptr_t>(page) + 4096);
  for (int i = 0; i < 101; ++i) {
    const unsigned char* at = page + 10 + 13 * i;
    EXPECT_EQ(at[0], 0xE8) << "thunk " << i;
    EXPECT_EQ(at + 5 + Rel32At(at + 1), page + 4) << "thunk " << i << " calls the entry stub";
  }
  // The assigned thunk holds its method at offsets 5 and 9.
  WindowMethodFunction function = nullptr;
  void* object = nullptr;
  std::memcpy(&function, Bytes(thunk) + 5, sizeof function);
  std::memcpy(&object, Bytes(thunk) + 9, sizeof object);
  EXPECT_EQ(function, &RecordAndAnswer);
  EXPECT_EQ(object, &recorded);
}

TEST_F(ThunkPool, ThunksAreHandedOutFromTheTopOfThePageDownwards) {
  for (int i = 0; i < 101; ++i) {
    WNDPROC thunk = Take();
    ASSERT_EQ(log.Allocated.size(), 1u);
    EXPECT_EQ(OffsetIn(log.Allocated[0], thunk), 1310 - 13 * i) << "thunk " << i;
  }
}

TEST_F(ThunkPool, AReleasedThunkIsTheNextOneHandedOutBoundToTheNewMethod) {
  PlainWindow window;
  Take();
  WNDPROC thunk = Take(&RecordOnly);
  Take();
  GiveBack(thunk);
  WNDPROC again = Take(&RecordAndAnswer);
  EXPECT_EQ(again, thunk);
  window.Use(again);
  EXPECT_EQ(SendMessageA(window.handle, WM_USER + 7, 40, 2), 42) << "the new method answers";
  EXPECT_EQ(recorded.msg, static_cast<UINT>(WM_USER + 7));
  EXPECT_EQ(recorded.wParam, 40u);
  EXPECT_EQ(recorded.lParam, 2);
}

TEST_F(ThunkPool, MessagesReachTheMethodThroughTheWindowSystem) {
  PlainWindow window;
  window.Use(Take());
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(SendMessageA(window.handle, WM_USER, static_cast<WPARAM>(i), 1), i + 1)
        << "message " << i;
  }
  EXPECT_EQ(recorded.calls, 1000);
}

TEST_F(ThunkPool, AMethodThatLeavesResultAloneAnswersZero) {
  PlainWindow window;
  window.Use(Take(&RecordOnly));
  EXPECT_EQ(SendMessageA(window.handle, WM_USER + 1, 5, 6), 0);
  EXPECT_EQ(recorded.calls, 1);
  EXPECT_EQ(recorded.msg, static_cast<UINT>(WM_USER + 1));
}

TEST_F(ThunkPool, ReleasingTheLastThunkReleasesThePageAndANewPageFollows) {
  WNDPROC thunk = Take();
  GiveBack(thunk);
  ASSERT_EQ(log.Released.size(), 1u);
  EXPECT_EQ(log.Released[0], log.Allocated[0]);
  WNDPROC next = Take();
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(log.Allocated.size(), 2u) << "a fresh page";
  EXPECT_EQ(OffsetIn(log.Allocated[1], next), 1310);
  PlainWindow window;
  window.Use(next);
  EXPECT_EQ(SendMessageA(window.handle, WM_USER, 1, 2), 3);
}

TEST_F(ThunkPool, ReleasingTheLastThunkReleasesEveryPageOfTheChain) {
  for (int i = 0; i < 250; ++i) ASSERT_NE(Take(), nullptr);
  ASSERT_EQ(log.Allocated.size(), 3u);
  std::vector<WNDPROC> all = thunks;
  for (std::size_t i = 0; i + 1 < all.size(); ++i) GiveBack(all[i]);
  EXPECT_TRUE(log.Released.empty()) << "pages stay while a thunk is in use";
  GiveBack(all.back());
  ASSERT_EQ(log.Released.size(), 3u);
  EXPECT_EQ(log.Released[0], log.Allocated[2]) << "newest first";
  EXPECT_EQ(log.Released[1], log.Allocated[1]);
  EXPECT_EQ(log.Released[2], log.Allocated[0]);
}

TEST_F(ThunkPool, NullAndSurplusReleasesAreIgnored) {
  WNDPROC thunk = Take();
  ReleaseMethodThunk(nullptr);
  EXPECT_EQ(OffsetIn(log.Allocated[0], Take()), 1297) << "a null release adds nothing";
  EXPECT_TRUE(log.Released.empty());

  std::vector<WNDPROC> all = thunks;
  for (WNDPROC each : all) GiveBack(each);
  ASSERT_EQ(log.Released.size(), 1u);
  ReleaseMethodThunk(thunk);  // surplus: no thunk is in use
  ReleaseMethodThunk(nullptr);
  EXPECT_EQ(log.Released.size(), 1u);
  WNDPROC fresh = Take();
  ASSERT_EQ(log.Allocated.size(), 2u) << "the surplus release did not refill the free list";
  EXPECT_EQ(OffsetIn(log.Allocated[1], fresh), 1310);
  EXPECT_EQ(OffsetIn(log.Allocated[1], Take()), 1297);
}

TEST_F(ThunkPool, NoThunkWhenNoExecutablePageCanBeHad) {
  log.Refuse = true;
  EXPECT_EQ(Take(), nullptr);
  ReleaseMethodThunk(nullptr);
  log.Refuse = false;
  WNDPROC thunk = Take();
  ASSERT_NE(thunk, nullptr) << "a later request works";
  EXPECT_EQ(OffsetIn(log.Allocated[0], thunk), 1310);
}

}  // namespace
