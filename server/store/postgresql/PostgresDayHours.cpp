#include "PostgresDayHours.h"

namespace stats {

namespace {

// One INSERT … SELECT … ON CONFLICT part named `part` into `table` (aliased t), whose key is
// `first`, the day and `rest`; `restSelected` is what `inserted` gives for `rest`, and `groups`
// the key's columns in all.
std::string Part(const std::string& part, const std::string& table, const std::string& first,
                 const std::string& rest, const std::string& restSelected, int groups) {
  std::string columns, sums, updates, order;
  for (int hour = 0; hour < 24; ++hour) {
    const std::string h = "h" + std::to_string(hour);
    columns += ", " + h;
    sums += ",\n         count(*) FILTER (WHERE hour - 24 * floor(hour / 24.0)::integer = " +
            std::to_string(hour) + ")";
    updates += ", " + h + " = t." + h + " + excluded." + h;
  }
  for (int i = 1; i <= groups; ++i) order += (i > 1 ? ", " : "") + std::to_string(i);
  const std::string key = first + ", day" + rest;
  return "), " + part + " AS (\n  INSERT INTO " + table + " AS t (" + key + ", count" + columns +
         ")\n  SELECT " + first + ", floor(hour / 24.0)::integer" + restSelected + ", count(*)" +
         sums + "\n  FROM inserted GROUP BY " + order + " ORDER BY " + order + "\n  ON CONFLICT (" +
         key + ") DO UPDATE SET count = t.count + excluded.count" + updates + "\n";
}

}  // namespace

std::string DayHourParts() {
  return Part("day_hour_counts", "day_hours", "product", ", reason, os, version",
              ", coalesce(reason, -1), os, version", 5) +
         Part("product_day_hour_counts", "product_day_hours", "product", "", "", 2);
}

}  // namespace stats
