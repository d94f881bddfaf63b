#pragma once

#include <string>
#include <vector>

// The reports that the statistics server of the test run (tests/e2e/with-peer server) has stored,
// as decoded text. This is the one place that knows where the server keeps them and how they are
// read.
struct StoredReport {
  std::string product;
  std::string reason;  // the whole reason text, "Other: " and the typed text included
  std::string typed;   // the typed text alone, as the server keeps it beside the reason
  std::string os;
  std::string version;  // split by the server off the end of the product code
};

// Every report stored so far, in the order they were stored. A failure of the test when they
// cannot be read (no server's database, the export failed or did not end in time).
std::vector<StoredReport> StoredReports();
