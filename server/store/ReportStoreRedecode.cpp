/*
 * Default bodies for the redecode calls: each throws whatever its arguments, so a store that
 * overrides none of them fails at the call instead of seeming to hold no matching reports.
 */
#include "ReportStore.h"

namespace stats {

std::int64_t ReportStore::CountReports(const RedecodeFilter&) {
  throw StoreUnavailable("this store keeps no reports to decode again");
}

std::vector<StoredRawReport> ReportStore::ReadRawReports(const RedecodeFilter&, std::int64_t,
                                                         std::size_t) {
  throw StoreUnavailable("this store keeps no reports to decode again");
}

void ReportStore::WriteRedecoded(const std::vector<RedecodedReport>&) {
  throw StoreUnavailable("this store keeps no reports to decode again");
}

}  // namespace stats
