#pragma once

#include <string>

#include "IngestReport.h"

namespace stats {

// The product code as the views give it back where a report keeps no raw bytes of it: the
// product, and after a blank the version when there is one. A report whose decoded code was
// exactly this (nearly every one: ASCII, split at a blank) stores no product_raw.
inline std::string CodeOfProduct(const IngestReport& report) {
  return report.version.empty() ? report.product : report.product + " " + report.version;
}

}  // namespace stats
