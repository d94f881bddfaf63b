#pragma once

#include <nlohmann/json.hpp>

#include "ShareTrendReading.h"

namespace stats {

// The "shares" object of /api/summary: what the headline cards and the chart of shares are drawn
// from, as counts: each run of days ("first_day", "last_day") with its reports, answers, reports
// without an answer, made-up texts and each reason's answers ("Other" as the typed ones), for the
// period ("runs") and, when it has a start, the same runs of the period before ("runs_before",
// otherwise null), and the cards as the page shows them ("cards": id, label, value, detail,
// change, and "direction": "rose", "fell" or null).
nlohmann::ordered_json ShareTrendJson(const ShareTrendData& data);

}  // namespace stats
