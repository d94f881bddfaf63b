// The few C library functions that the program and the compiler's own code call, under their C
// names, so that the program needs no C runtime DLL: Windows 95 ships none that a current
// compiler's start-up code and library expect (msvcrt.dll came later, with Internet Explorer and
// redistributable packages). Memory comes from the process heap, whose functions every Win32
// system has. Linked into the program only; the tests use the compiler's runtime.
#include <windows.h>

#include <cstddef>

#include "ByteFunctions.h"

extern "C" {

void* memcpy(void* to, const void* from, std::size_t count) {
  return runtime::CopyBytes(to, from, count);
}
void* memmove(void* to, const void* from, std::size_t count) {
  return runtime::MoveBytes(to, from, count);
}
void* memset(void* to, int value, std::size_t count) {
  return runtime::FillBytes(to, value, count);
}
int memcmp(const void* a, const void* b, std::size_t count) {
  return runtime::CompareBytes(a, b, count);
}
void* memchr(const void* bytes, int value, std::size_t count) {
  return const_cast<void*>(runtime::FindByte(bytes, value, count));
}
std::size_t strlen(const char* text) { return runtime::TextLength(text); }
std::size_t strnlen(const char* text, std::size_t limit) {
  return runtime::TextLengthUpTo(text, limit);
}
int strcmp(const char* a, const char* b) { return runtime::CompareTexts(a, b); }
int strncmp(const char* a, const char* b, std::size_t limit) {
  return runtime::CompareTextsUpTo(a, b, limit);
}

// The process heap. Its calls are serialized by the system, which keeps it sound also where a
// system DLL's thread allocates from it beside the program's one thread.
void* malloc(std::size_t size) { return HeapAlloc(GetProcessHeap(), 0, size != 0 ? size : 1); }
void* calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) return nullptr;
  const std::size_t bytes = count * size;
  return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes != 0 ? bytes : 1);
}
void* realloc(void* block, std::size_t size) {
  if (block == nullptr) return malloc(size);
  return HeapReAlloc(GetProcessHeap(), 0, block, size != 0 ? size : 1);
}
void free(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

// The end that the C library's abort gives a program: exit code 3, no clean-up. Reached only
// where the C++ library would throw (RuntimeFailures_win.cpp).
[[noreturn]] void abort() {
  ExitProcess(3);
  for (;;) {
  }
}

// A pure virtual function called through an object under construction or destruction: a
// defect of the program, ended as the library's own handler would end it.
[[noreturn]] void __cxa_pure_virtual() { abort(); }

}  // extern "C"
