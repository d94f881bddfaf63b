/*
 * Masks passwords in a database setting before it is shown, working on a copy of the text.
 */
#include "DatabaseDisplay.h"

namespace stats {

std::string DatabaseForLog(const std::string& database) {
  std::string shown = database;
  const std::size_t scheme = shown.find("://");
  // A setting without "://", such as sqlite:PATH, is returned unchanged.
  if (scheme == std::string::npos) return shown;
  const std::size_t authorityStart = scheme + 3;
  const std::size_t authorityEnd = shown.find_first_of("/?", authorityStart);
  // The last @ before the path ends the user info, so a password that itself contains @ is masked
  // whole.
  const std::size_t at =
      shown.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
  if (at != std::string::npos && at >= authorityStart) {
    const std::size_t colon = shown.find(':', authorityStart);
    if (colon != std::string::npos && colon < at) shown.replace(colon + 1, at - colon - 1, "***");
  }
  // The search goes on just after the last match, so repeated parameters are masked too, as are
  // longer names ending in "password=".
  for (std::size_t key = shown.find("password="); key != std::string::npos;
       key = shown.find("password=", key + 1)) {
    const std::size_t valueStart = key + 9;
    const std::size_t valueEnd = shown.find('&', valueStart);
    shown.replace(valueStart,
                  (valueEnd == std::string::npos ? shown.size() : valueEnd) - valueStart, "***");
  }
  return shown;
}

}  // namespace stats
