#include "ReportStore.h"

namespace stats {

std::int64_t DayOfMs(std::int64_t unixMs) {
  constexpr std::int64_t msPerDay = 86400000;
  // Floor division: a time before 1970 belongs to the day that began before it.
  return unixMs >= 0 ? unixMs / msPerDay : -((-unixMs + msPerDay - 1) / msPerDay);
}

}  // namespace stats
