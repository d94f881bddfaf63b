/*
 * Writes a file through raw descriptors in one of two ways: straight into a newly created path, or
 * into a temporary file that is renamed over the old one. Both go through WriteAll, which has the
 * bytes synced before it returns, so the rename never exposes a half-written file.
 */
#include "PrivateFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace stats {

namespace {

std::string Failure(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

// Writes all of `content` to `fd` and makes it durable; closes `fd` in any case.
void WriteAll(int fd, const std::string& content, const std::string& path) {
  std::size_t written = 0;
  while (written < content.size()) {
    // write() may take only part of the bytes, so each round goes on from `written`.
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Built before close(), which may change errno.
      const std::string message = Failure("write", path);
      ::close(fd);
      throw std::runtime_error(message);
    }
    written += static_cast<std::size_t>(n);
  }
  // The umask can take bits from the mode given to open(); fchmod sets exactly 0600.
  if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0) {
    const std::string message = Failure("write", path);
    ::close(fd);
    throw std::runtime_error(message);
  }
  if (::close(fd) != 0) throw std::runtime_error(Failure("write", path));
}

}  // namespace

void WritePrivateFile(const std::string& path, const std::string& content, bool replace,
                      const std::string& replaceFlag) {
  if (!replace) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST) {
      throw std::runtime_error(path + " exists already; " + replaceFlag + " replaces it");
    }
    if (fd < 0) throw std::runtime_error(Failure("create", path));
    WriteAll(fd, content, path);
    return;
  }
  std::string temporary = path + ".XXXXXX";
  // mkostemp puts the real name into `temporary`, in place of the Xs. The file lies beside `path`
  // because rename() cannot cross file systems.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) throw std::runtime_error(Failure("create a file beside", path));
  try {
    WriteAll(fd, content, temporary);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string message = Failure("replace", path);
    ::unlink(temporary.c_str());
    throw std::runtime_error(message);
  }
}

}  // namespace stats
