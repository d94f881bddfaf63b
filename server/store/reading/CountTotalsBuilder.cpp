/*
 * Collects counts in ordered maps and lays them out as CountTotals. Finish only reads what the Add
 * calls and SetOtherSystems left, so they come first. The total grows from the reason and OS
 * counts alone; day counts never enter it.
 */
#include "CountTotalsBuilder.h"

#include <algorithm>

namespace stats {

CountTotalsBuilder::CountTotalsBuilder(const ReportFilter& filter)
    : os_(filter.os), reason_(filter.reason) {}

void CountTotalsBuilder::AddReasonOs(int reason, const std::optional<std::string>& os,
                                     std::int64_t count) {
  // Noted before the filter check, so a chosen OS or reason does not shrink the list of choices.
  if (os) choices_.insert(*os);
  // With an OS chosen, nullopt differs from it, so the grouped rest is dropped too.
  if ((os_ && os != os_) || (reason_ && reason != *reason_)) return;
  total_ += count;
  reasons_[reason] += count;
  systems_[os] += count;
  cross_[{reason, os}] += count;
}

void CountTotalsBuilder::AddDay(std::int64_t day, std::int64_t count) { days_[day] += count; }

void CountTotalsBuilder::SetOtherSystems(std::int64_t distinct) { otherSystems_ = distinct; }

CountTotals CountTotalsBuilder::Finish() const {
  CountTotals totals;
  totals.total = total_;
  for (const auto& [day, count] : days_) totals.days.push_back({day, count});
  for (const auto& [reason, count] : reasons_) totals.reasons.push_back({reason, count});
  std::optional<OsTotal> other;
  for (const auto& [os, count] : systems_) {
    if (os) {
      totals.systems.push_back({*os, count, false});
    } else {
      other = OsTotal{"", count, true};
    }
  }
  // Ties keep the map's name order: A 5, B 9, C 5 becomes B, A, C.
  std::stable_sort(totals.systems.begin(), totals.systems.end(),
                   [](const OsTotal& a, const OsTotal& b) { return a.count > b.count; });
  if (other) totals.systems.push_back(*other);
  for (const auto& [key, count] : cross_) {
    if (key.second) totals.reasonBySystem.push_back({key.first, *key.second, count, false});
  }
  // A second pass, since nullopt sorts first within each reason and these rows must follow all
  // named ones.
  for (const auto& [key, count] : cross_) {
    if (!key.second) totals.reasonBySystem.push_back({key.first, "", count, true});
  }
  totals.otherSystems = other ? otherSystems_ : 0;
  totals.systemChoices.assign(choices_.begin(), choices_.end());
  return totals;
}

}  // namespace stats
