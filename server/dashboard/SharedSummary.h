#pragma once

#include <optional>
#include <string>

#include "DashboardSummary.h"
#include "DashboardView.h"
#include "HttpTypes.h"

namespace stats {

// Why a view may not be shown through a share link of `product`, for the reply; nullopt when it
// may. The page without a product goes on to the shared one (303 to /?product=P); any other
// product, and an aggregated export without the product, is refused with 403. `page`: the
// request is for / (else for an aggregated export).
std::optional<HttpResponse> ShareRefusal(const DashboardView& view, const std::string& product,
                                         bool page);

// The summary as a share link shows it: marked shared, its lists of products cut down to the
// shared one, so that the page names no other product.
void MakeShared(DashboardSummary& summary);

}  // namespace stats
