#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stats {

// The zones a maker picks from on the page: "UTC", then every name of ICU's copy of the tz
// database that stands for a place (Region/City, such as Europe/Berlin, old spellings such as
// Asia/Calcutta beside Asia/Kolkata included; not aliases such as US/Pacific or fixed offsets
// such as Etc/GMT+5, which TimeZone::Open still takes from a URL or --time-zone), sorted: some
// 490 names. Read once, then shared; safe from any thread.
const std::vector<std::string>& ZoneNames();

// Whether `name` is one of ZoneNames().
bool IsListedZone(std::string_view name);

}  // namespace stats
