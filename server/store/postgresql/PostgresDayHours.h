#pragma once

#include <string>

namespace stats {

// The parts of the batch statement (PostgresReportStore.cpp) that add the batch's reports to
// day_hours and product_day_hours (0014_day_hours.sql), in their key order, from its `inserted`
// part (which gives each report's product, hour, reason, OS and version): a count and 24
// hours a row, written out by the program rather than by hand. Text for a WITH list, starting
// with the comma that follows the part before.
std::string DayHourParts();

}  // namespace stats
