// The program's answer to the C++ library's failures. The library reports a request it cannot
// meet (memory that cannot be had, a string or vector longer than it can hold, a null pointer
// given as text) by throwing, and an exception that nobody catches ends the program through the
// terminate handler. The program catches none, so each of these ends the process at once, as
// that path would, without the machinery of throwing, unwinding and naming the exception's type
// (the verbose terminate handler alone brings a demangler of 46 KB, for a message on a standard
// error that a GUI program does not have). Linked into the program only; the tests keep the
// library's own.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

// Memory that cannot be had ends the process, as the library's operator new does through its
// uncaught std::bad_alloc (the program sets no new handler). Replaced, so that the throwing and
// the exception support behind it stay out of the program.
void* operator new(std::size_t size) {
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  std::abort();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace std {

// All the throwing helpers that the library keeps together in one object, so that none of them
// brings that object (and the exception classes and their type information) into the program.
void __throw_bad_exception() { std::abort(); }
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_cast() { std::abort(); }
void __throw_bad_typeid() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_domain_error(const char*) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }
void __throw_range_error(const char*) { std::abort(); }
void __throw_overflow_error(const char*) { std::abort(); }
void __throw_underflow_error(const char*) { std::abort(); }

}  // namespace std

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx

// The library's own copy of std::string's members is built with exceptions, and taking it brings
// the exception support that everything above keeps out. This copy is built as the program is.
template class std::basic_string<char>;
