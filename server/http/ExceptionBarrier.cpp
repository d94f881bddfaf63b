/*
 * Turns exceptions into text and keeps an event loop running past them. A std::exception_ptr
 * cannot be inspected directly, so both describing functions rethrow it and read the type in the
 * handler.
 */
#include "ExceptionBarrier.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace stats {

namespace {

std::string TypeName(const std::type_info& type) {
  int status = 0;
  // The demangled name is allocated with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

std::string ExceptionKind(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    // Through a reference, typeid gives the thrown object's own type, not std::exception.
    return TypeName(typeid(failure));
  } catch (...) {
    return "unknown exception";
  }
}

std::string DescribeException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return TypeName(typeid(failure)) + ": " + failure.what();
  } catch (...) {
    return "unknown exception";
  }
}

void RunCatchingExceptions(boost::asio::io_context& io,
                           const std::function<void(std::exception_ptr)>& caught) {
  for (;;) {
    try {
      io.run();
      return;
    } catch (...) {
      // io_context::run may be called again after a handler threw: it goes on where it was.
      caught(std::current_exception());
    }
  }
}

bool ExceptionKinds::First(const std::string& kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The insertion itself reports whether the kind was new, so check and record are one step under
  // the lock.
  return seen_.insert(kind).second;
}

}  // namespace stats
