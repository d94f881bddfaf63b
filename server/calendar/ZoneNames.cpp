#include "ZoneNames.h"

#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>

#include <algorithm>
#include <memory>

namespace stats {

namespace {

// The tz database's regions of places; its other names (US/Pacific, Etc/GMT+5, SystemV/...) are
// aliases and fixed offsets.
bool NamesAPlace(std::string_view name) {
  static constexpr std::string_view Regions[] = {"Africa", "America",  "Antarctica", "Arctic",
                                                 "Asia",   "Atlantic", "Australia",  "Europe",
                                                 "Indian", "Pacific"};
  const std::string_view::size_type slash = name.find('/');
  if (slash == std::string_view::npos) return false;
  for (const std::string_view region : Regions) {
    if (name.substr(0, slash) == region) return true;
  }
  return false;
}

std::vector<std::string> ReadZoneNames() {
  std::vector<std::string> names;
  UErrorCode status = U_ZERO_ERROR;
  // Every id, not ICU's canonical ones only: ICU 72 keeps CLDR's older spellings as canonical
  // (Asia/Calcutta, Asia/Katmandu, Europe/Kiev), so the names makers know (Asia/Kolkata) would
  // be missing. Both spellings are listed; each opens the same zone.
  const std::unique_ptr<icu::StringEnumeration> zones(
      icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_ANY, nullptr, nullptr, status));
  // Without the enumeration (ICU out of memory at start) the page offers UTC alone; a URL's tz
  // still opens any zone.
  if (U_SUCCESS(status) && zones) {
    while (const char* name = zones->next(nullptr, status)) {
      if (U_FAILURE(status)) break;
      if (NamesAPlace(name)) names.emplace_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  names.insert(names.begin(), "UTC");
  return names;
}

}  // namespace

const std::vector<std::string>& ZoneNames() {
  static const std::vector<std::string> names = ReadZoneNames();
  return names;
}

bool IsListedZone(std::string_view name) {
  const std::vector<std::string>& names = ZoneNames();
  // names[0] is UTC, the rest sorted.
  return name == names.front() ||
         std::binary_search(names.begin() + 1, names.end(), name,
                            [](std::string_view a, std::string_view b) { return a < b; });
}

}  // namespace stats
