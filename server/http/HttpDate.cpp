/*
 * Builds the date text in UTC and caches the latest one per thread, so calls within the same
 * second need neither formatting nor a lock.
 */
#include "HttpDate.h"

#include <cstdio>

namespace stats {

std::string FormatHttpDate(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  // Fixed English names, independent of the locale; tm_wday counts from Sunday as 0 and tm_mon
  // from January as 0.
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[40];
  const int length = std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                                   days[utc.tm_wday], utc.tm_mday, months[utc.tm_mon],
                                   utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return std::string(text, static_cast<std::size_t>(length));
}

// The reference is to the calling thread's own string, which a call in a later second overwrites.
const std::string& CurrentHttpDate() {
  thread_local std::time_t formattedAt = -1;
  thread_local std::string formatted;
  const std::time_t now = std::time(nullptr);
  if (now != formattedAt) {
    formatted = FormatHttpDate(now);
    formattedAt = now;
  }
  return formatted;
}

}  // namespace stats
