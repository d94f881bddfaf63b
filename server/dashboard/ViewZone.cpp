/*
 * Turns a query's tz value into the time zone whose days are read, and words that zone for the
 * page. The name is taken from the query first, then either refused with a message or opened, with
 * the fallback standing in when there is none. The later functions take the zone from the filter,
 * where a null pointer means UTC, so they test it before use.
 */
#include "ViewZone.h"

#include "DashboardView.h"
#include "LocalDays.h"
#include "UtcDay.h"

namespace stats {

std::string ZoneNameOf(std::string_view query) {
  std::string name;
  // There is no early exit, so the last tz wins: tz=UTC&tz=Europe/Berlin gives Europe/Berlin.
  for (const auto& [key, value] : ParseFormQuery(query)) {
    if (key == "tz") name = value;
  }
  return name;
}

std::optional<std::string> ZoneRefusal(std::string_view query) {
  const std::string name = ZoneNameOf(query);
  if (name.empty() || TimeZone::Open(name)) return std::nullopt;
  // The name as given, cut so that a long one does not make a long reply; it is text/plain.
  return "Unknown time zone \"" + name.substr(0, 100) +
         "\": tz takes a name of the IANA time zone database, such as UTC, Europe/Berlin or "
         "America/Los_Angeles.\n";
}

std::shared_ptr<const TimeZone> ZoneOfQuery(std::string_view query,
                                            std::shared_ptr<const TimeZone> fallback) {
  const std::string name = ZoneNameOf(query);
  if (!name.empty()) {
    if (auto zone = TimeZone::Open(name)) return zone;
  }
  return fallback;
}

std::string ZoneLabel(const ReportFilter& filter) {
  return filter.zone ? filter.zone->Name() : std::string("UTC");
}

std::string ZoneNote(const ReportFilter& filter, std::int64_t today) {
  if (!filter.zone || filter.zone->IsUtc()) {
    return "Days are " + ZoneLabel(filter) + ". Today is " + FormatUtcDay(today) + ".";
  }
  const TimeZone& zone = *filter.zone;
  const std::int64_t start = LocalDayStartMs(zone, today);
  std::string note = "Days are in " + zone.Name() + " (UTC" + FormatOffset(zone, start) +
                     " today); a day on which the clocks change has 23 or 25 hours. Today is " +
                     FormatUtcDay(today) + ".";
  // At UTC+05:30 the local midnight is 18:30 UTC, so the remainder below is 30 minutes. Adding
  // MsPerHour and reducing again keeps it from going negative for days before 1970, since % takes
  // the sign of its left side.
  if (OffsetIsPartHour(zone, start)) {
    note +=
        " The counts are kept per UTC hour, so each day here begins at the start of the UTC "
        "hour that holds its midnight: the last " +
        std::to_string((start % MsPerHour + MsPerHour) % MsPerHour / 60000) +
        " minutes before midnight count with the next day.";
  }
  return note;
}

std::string TypedTextDate(const ReportFilter& filter, const TypedText& text) {
  if (!filter.zone) return FormatUtcDay(text.day);
  return FormatUtcDay(LocalDayOfMs(*filter.zone, text.lastReceivedAtMs));
}

}  // namespace stats
