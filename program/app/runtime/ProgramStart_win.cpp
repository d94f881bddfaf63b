// The program's start-up code, in place of the compiler's (crt2.o and the C runtime behind it).
// That code needs msvcrt.dll, which a clean Windows 95 lacks, and it is built for the Pentium
// Pro (its command-line loop holds a cmov, which a Pentium or a 486 cannot execute), so the
// program would not start on the oldest systems it supports. Everything the program needs of it
// is here: the constructors of static objects, the functions registered with atexit (the
// compiler registers the destructors of static objects that way), WinMain, and the exit code.
// The program is linked with ProgramStart as its entry point (see app/CMakeLists.txt).
#include <windows.h>

#include <cstddef>

namespace {

// The functions registered with atexit, last first. Nodes come from the process heap; a node
// that cannot be had makes atexit fail, as the C function may.
struct ExitFunction {
  void (*function)();
  ExitFunction* next;
};
ExitFunction* ExitFunctions = nullptr;

void RunExitFunctions() {
  while (ExitFunctions != nullptr) {
    ExitFunction* node = ExitFunctions;
    ExitFunctions = node->next;
    node->function();
    HeapFree(GetProcessHeap(), 0, node);
  }
}

}  // namespace

extern "C" {

// The linker's list of static constructors (the .ctors sections): -1, the functions, 0. The
// compiler's own start-up code runs them from the last to the first, and so does this one.
extern void (*__CTOR_LIST__[])();

int atexit(void (*function)()) {
  auto* node = static_cast<ExitFunction*>(HeapAlloc(GetProcessHeap(), 0, sizeof(ExitFunction)));
  if (node == nullptr) return -1;
  node->function = function;
  node->next = ExitFunctions;
  ExitFunctions = node;
  return 0;
}

// The entry point. Windows calls it with a stack aligned to 4 bytes only; realigning costs three
// instructions and keeps the compiler's assumptions true.
__attribute__((force_align_arg_pointer, noreturn)) void ProgramStart() {
  std::size_t count = 0;
  while (__CTOR_LIST__[count + 1] != nullptr) ++count;
  for (std::size_t i = count; i >= 1; --i) __CTOR_LIST__[i]();
  // The program's WinMain reads none of its arguments: it takes its command line from
  // GetCommandLineA, and SW_SHOWDEFAULT leaves the first window's show state to what the
  // starting process asked for, as Windows does.
  const int exitCode =
      WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
  RunExitFunctions();
  ExitProcess(static_cast<UINT>(exitCode));
}

}  // extern "C"
