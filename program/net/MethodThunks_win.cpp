#include "MethodThunks_win.h"

#include <cstddef>
#include <cstring>

#include "ThunkPoolSeam_win.h"

namespace {

// The pool hands out thunks from pages of PageSize bytes. Each page (a ThunkBlock) starts with
// the address of the page made before it, so that the pages form a chain, newest first; then
// comes one entry stub shared by the page's thunks, then the thunks back to back. A free thunk
// keeps the address of the next free one where an assigned one keeps its method.
constexpr std::size_t PageSize = 4096;

#if defined(__i386__) || defined(_M_IX86)

// 32-bit x86. A window procedure is called with its four arguments on the stack and removes them
// itself (stdcall). Page layout:
//   0   4 bytes  previous page
//   4   59       pop ecx        - the entry stub
//   5   E9 rel32 jmp ThunkDispatch (rel32 counted from offset 10)
//   10  101 thunks of 13 bytes:
//         0  E8 rel32  call <entry stub>  - pushes the address of the thunk's offset 5
//         5  4 bytes   the WindowMethod's function (free: the next free thunk)
//         9  4 bytes   the WindowMethod's object
// The call pushes the address of the thunk's method, the stub pops it into ECX and jumps, so
// ThunkDispatch finds the method in ECX and the stack exactly as the window system left it.
constexpr std::size_t StubOffset = 4;
constexpr std::size_t StubSize = 6;
constexpr std::size_t FirstThunkOffset = StubOffset + StubSize;
constexpr std::size_t ThunkSize = 13;
constexpr std::size_t ThunkCallSize = 5;
constexpr std::size_t ThunksPerPage = 101;
constexpr std::size_t MethodOffset = ThunkCallSize;  // in a thunk: function, then object

// The one platform-specific piece of the dispatch. It is entered by a jump with the bound method
// in ECX and the window procedure's four arguments on the stack. __fastcall (known to g++ and
// MSVC alike) takes its first argument from ECX, its second from EDX, the rest from the stack,
// and removes those stack arguments on return: exactly the 16 bytes a window procedure removes.
// The EDX argument is a placeholder that keeps hwnd and the others on the stack.
#define THUNK_DISPATCH_CONVENTION __fastcall

void EncodeRel32(unsigned char* at, const void* target, const unsigned char* from) {
  const auto displacement = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(target) -
                                                      reinterpret_cast<std::uintptr_t>(from));
  std::memcpy(at, &displacement, sizeof displacement);
}

LRESULT THUNK_DISPATCH_CONVENTION ThunkDispatch(const unsigned char* boundMethod, void* unusedEdx,
                                                HWND window, UINT msg, WPARAM wParam,
                                                LPARAM lParam);

// Writes the page's entry stub and the call instruction of every thunk.
void EncodeThunkPage(unsigned char* page) {
  unsigned char* stub = page + StubOffset;
  stub[0] = 0x59;
  stub[1] = 0xE9;
  EncodeRel32(stub + 2, reinterpret_cast<const void*>(&ThunkDispatch), stub + StubSize);
  for (std::size_t i = 0; i < ThunksPerPage; ++i) {
    unsigned char* thunk = page + FirstThunkOffset + i * ThunkSize;
    thunk[0] = 0xE8;
    EncodeRel32(thunk + 1, stub, thunk + ThunkCallSize);
  }
}

#else
#error "Method thunks have no encoding for this processor yet"
#endif

static_assert(FirstThunkOffset + ThunksPerPage * ThunkSize <= PageSize, "thunks fit the page");

void* LoadPointer(const unsigned char* at) {
  void* value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void StorePointer(unsigned char* at, const void* value) { std::memcpy(at, &value, sizeof value); }

LRESULT THUNK_DISPATCH_CONVENTION ThunkDispatch(const unsigned char* boundMethod, void*, HWND,
                                                UINT msg, WPARAM wParam, LPARAM lParam) {
  // The method sits unaligned inside the thunk's code.
  WindowMethod method;
  std::memcpy(&method.Function, boundMethod, sizeof method.Function);
  std::memcpy(&method.Object, boundMethod + sizeof method.Function, sizeof method.Object);
  WindowMessage message{msg, wParam, lParam, 0};
  method.Function(method.Object, message);
  return message.result;
}

void* AllocateExecutablePage() {
  return VirtualAlloc(nullptr, PageSize, MEM_COMMIT, PAGE_EXECUTE_READWRITE);
}

void ReleaseExecutablePage(void* page) { VirtualFree(page, 0, MEM_RELEASE); }

// The process-wide pool; used on the GUI thread only.
struct ThunkPool {
  unsigned char* NewestPage = nullptr;
  unsigned char* FirstFree = nullptr;
  std::int32_t InUse = 0;
  ThunkPageHooks Hooks{&AllocateExecutablePage, &ReleaseExecutablePage};
};
ThunkPool thunkPool;

bool AddPage() {
  auto* page = static_cast<unsigned char*>(thunkPool.Hooks.Allocate());
  if (page == nullptr) return false;
  StorePointer(page, thunkPool.NewestPage);
  EncodeThunkPage(page);
  for (std::size_t i = 0; i < ThunksPerPage; ++i) {
    unsigned char* thunk = page + FirstThunkOffset + i * ThunkSize;
    StorePointer(thunk + MethodOffset, thunkPool.FirstFree);
    thunkPool.FirstFree = thunk;
  }
  FlushInstructionCache(GetCurrentProcess(), page, PageSize);
  thunkPool.NewestPage = page;
  return true;
}

// Every page of the chain, not only the newest, so that no page outlives the last thunk in use.
void ReleaseAllPages() {
  unsigned char* page = thunkPool.NewestPage;
  while (page != nullptr) {
    auto* previous = static_cast<unsigned char*>(LoadPointer(page));
    thunkPool.Hooks.Release(page);
    page = previous;
  }
  thunkPool.NewestPage = nullptr;
  thunkPool.FirstFree = nullptr;
}

WNDPROC AsWindowProcedure(const void* code) {
  return reinterpret_cast<WNDPROC>(reinterpret_cast<std::uintptr_t>(code));
}

const char UtilityClassName[] = "KOLFakeUtilWindow";

}  // namespace

ThunkPageHooks SetThunkPageHooks(const ThunkPageHooks& hooks) {
  const ThunkPageHooks previous = thunkPool.Hooks;
  thunkPool.Hooks = hooks;
  return previous;
}

ThunkPageHooks DefaultThunkPageHooks() {
  return ThunkPageHooks{&AllocateExecutablePage, &ReleaseExecutablePage};
}

WNDPROC CreateMethodThunk(const WindowMethod& method) {
  if (thunkPool.FirstFree == nullptr && !AddPage()) return nullptr;
  unsigned char* thunk = thunkPool.FirstFree;
  thunkPool.FirstFree = static_cast<unsigned char*>(LoadPointer(thunk + MethodOffset));
  std::memcpy(thunk + MethodOffset, &method.Function, sizeof method.Function);
  std::memcpy(thunk + MethodOffset + sizeof method.Function, &method.Object, sizeof method.Object);
  ++thunkPool.InUse;
  return AsWindowProcedure(thunk);
}

void ReleaseMethodThunk(WNDPROC thunkProcedure) {
  if (thunkProcedure == nullptr || thunkPool.InUse <= 0) return;
  auto* thunk = reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(thunkProcedure));
  StorePointer(thunk + MethodOffset, thunkPool.FirstFree);
  thunkPool.FirstFree = thunk;
  if (--thunkPool.InUse == 0) ReleaseAllPages();
}

HWND CreateUtilityWindow(const WindowMethod& method) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  // Filled at run time: a static initializer would take the address of the import stub, not of
  // DefWindowProcA itself, and the class would then never compare equal to DefWindowProcA.
  WNDCLASSA utilityClass = {};
  utilityClass.lpfnWndProc = &DefWindowProcA;
  utilityClass.hInstance = instance;
  utilityClass.lpszClassName = UtilityClassName;
  WNDCLASSA found{};
  const bool registered = GetClassInfoA(instance, UtilityClassName, &found) != FALSE;
  if (!registered || found.lpfnWndProc != &DefWindowProcA) {
    if (registered) UnregisterClassA(UtilityClassName, instance);
    RegisterClassA(&utilityClass);
  }
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, UtilityClassName, "", WS_POPUP, 0, 0, 0, 0,
                                nullptr, nullptr, instance, nullptr);
  // No thunk for a window that does not exist: it could never be given back.
  if (window != nullptr && method.Assigned()) {
    if (WNDPROC thunk = CreateMethodThunk(method)) {
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(thunk));
    }
  }
  return window;
}

void DestroyUtilityWindow(HWND window) {
  const auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
  DestroyWindow(window);
  if (procedure != &DefWindowProcA) ReleaseMethodThunk(procedure);
}

SocketWindow* NewSocketWindow(const WindowMethod& method) {
  return new SocketWindow(CreateUtilityWindow(method));
}
