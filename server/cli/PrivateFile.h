#pragma once

#include <string>

namespace stats {

// Writes `content` to a file only its owner may read or write (mode 0600, whatever the umask).
// Without `replace` the file is created with O_EXCL, so an existing file (or a link planted in its
// place) is never written through; with it, the content goes to a new file beside it that is then
// renamed over the old one, so the old file's mode never carries over. Throws std::runtime_error
// saying what failed; `replace` is named in the message of an existing file as the way on.
void WritePrivateFile(const std::string& path, const std::string& content, bool replace,
                      const std::string& replaceFlag);

}  // namespace stats
