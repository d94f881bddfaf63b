#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ReportFilter.h"
#include "ReportReader.h"
#include "TimeZone.h"

namespace stats {

// The time zone whose days the page, the API and the exports read: the query's `tz` (an IANA
// name) when it has one, else the server's --time-zone.

// The query's `tz` value; "" when it has none.
std::string ZoneNameOf(std::string_view query);

// Why the query cannot be shown (a `tz` that names no zone), for a 400 reply; or nullopt.
std::optional<std::string> ZoneRefusal(std::string_view query);

// The zone of the query, or `fallback` (nullptr: UTC) when it names none. Expects a query that
// ZoneRefusal let pass; an unknown name gives the fallback.
std::shared_ptr<const TimeZone> ZoneOfQuery(std::string_view query,
                                            std::shared_ptr<const TimeZone> fallback);

// The name of the filter's zone, "UTC" without one.
std::string ZoneLabel(const ReportFilter& filter);

// What the page says about its days on `today` (a local day): the zone, its offset that day,
// and for a zone whose offset is not whole hours where its days begin.
std::string ZoneNote(const ReportFilter& filter, std::int64_t today);

// "YYYY-MM-DD" of the day in the filter's zone on which a typed text's newest report came.
std::string TypedTextDate(const ReportFilter& filter, const TypedText& text);

}  // namespace stats
