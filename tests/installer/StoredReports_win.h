#pragma once

#include <string>
#include <vector>

// The reports that the statistics peer of the test run has stored, as decoded text. This is the
// one place that knows which peer runs and how its stored reports are read.
struct StoredReport {
  std::string product;
  std::string reason;  // the whole reason text, "Other: " and the typed text included
  std::string os;
};

// Every report stored so far; empty when there is none (or no peer).
std::vector<StoredReport> StoredReports();
