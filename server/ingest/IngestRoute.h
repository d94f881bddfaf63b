#pragma once

#include <memory>

#include "GroupCommitWriter.h"
#include "ProductAllowList.h"
#include "RateLimiter.h"
#include "RouteTable.h"
#include "TextDecoder.h"
#include "WireContract.h"

namespace stats {

// The path the program sends its reports to.
constexpr const char* kIngestPath = wire::ReportPath;

// What the ingest route works with. The decoder and the writer must outlive the server; the list
// and the limiter are optional (no list: every product is accepted; no limiter: no limit).
struct IngestSettings {
  const TextDecoder* decoder = nullptr;
  GroupCommitWriter* writer = nullptr;
  std::shared_ptr<const ProductAllowList> products;
  std::shared_ptr<RateLimiter> rateLimiter;
  // Whether a trailing version token is split off each product code (SplitProductVersion);
  // `serve --no-version-split` turns it off, and the whole code is then the product.
  bool splitVersions = true;
};

// Registers GET and HEAD of the ingest path, open to everyone (outside any guard). The checks, in
// order: a body (400), the client's rate (429), the query (400), the product list (404), which
// holds products without their versions when versions are split off. A GET that passes is
// handed to the writer and answered from its done callback: 200 with the body "OK" CR LF once
// the report's transaction has committed, 503 without it when the store could not take it. A
// HEAD that passes stores nothing (it has no body to carry the "OK", so the program could never
// have seen its report confirmed) and gets the status a GET would get now: 200, or 503 while
// the store is failing.
void AddIngestRoute(RouteTable& routes, IngestSettings settings);

}  // namespace stats
