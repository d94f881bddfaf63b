#pragma once

#include <string>

#include "DashboardView.h"

namespace stats {

// The filter form's choice of the zone whose days the page reads (its `tz`): the server's zone
// (no `tz`), then every zone the server lists (ZoneNames), grouped by region, the page's own
// zone selected. A URL's zone that the list does not hold (an old alias such as US/Pacific,
// which TimeZone::Open takes) is offered first so that the page still shows it. Works without
// script; dashboard.js adds the browser's own zone as a suggestion when the list holds it.
// Every name is escaped.
std::string ZonePicker(const DashboardView& view);

}  // namespace stats
