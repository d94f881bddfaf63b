#pragma once

#include <cstddef>

// The memory and string functions of the C library that the program uses, written out for its
// own runtime (ProgramRuntime_win.cpp gives them their C names). Plain byte loops: the texts the
// program handles are a few kilobytes, a report at most about 100 KB, so speed does not matter
// here, and a loop of single bytes needs nothing that an old processor lacks.
//
// Each behaves as the C function of the same purpose: bytes compare as unsigned char, a count of
// 0 touches nothing, and texts end at their first zero byte.
namespace runtime {

void* CopyBytes(void* to, const void* from, std::size_t count);         // memcpy: no overlap
void* MoveBytes(void* to, const void* from, std::size_t count);         // memmove: overlap allowed
void* FillBytes(void* to, int value, std::size_t count);                // memset
int CompareBytes(const void* a, const void* b, std::size_t count);      // memcmp: <0, 0, >0
const void* FindByte(const void* bytes, int value, std::size_t count);  // memchr, or null
std::size_t TextLength(const char* text);                               // strlen
std::size_t TextLengthUpTo(const char* text, std::size_t limit);        // strnlen
int CompareTexts(const char* a, const char* b);                         // strcmp
int CompareTextsUpTo(const char* a, const char* b, std::size_t limit);  // strncmp

}  // namespace runtime
