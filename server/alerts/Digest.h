#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DigestSchedule.h"
#include "Findings.h"
#include "ReportReader.h"

namespace stats {

// The weekly digest: the week's figures per product, what changed, the newest typed texts, and
// the link to the dashboard. Read once (ReadDigest), then written as plain text and as HTML,
// both from the same values.

// The products a digest lists at most (the most reported of the week), and the typed texts.
constexpr int DigestProductsAtMost = 20;
constexpr std::size_t DigestTextsAtMost = 10;
// The newest rows of typed texts read to find them (a row is a text of one day and version).
constexpr int DigestTextRowsRead = 200;
// The reasons shown beside each product's count.
constexpr int DigestReasonsShown = 3;

struct DigestProduct {
  ProductTotal total;                // the week's reports, with the week before's
  std::vector<ReasonTotal> reasons;  // the most common first, at most DigestReasonsShown
};

struct DigestContent {
  DigestWeek week;
  std::vector<DigestProduct> products;
  std::int64_t productsInAll = 0;
  std::int64_t reports = 0;  // of every product
  std::vector<Finding> findings;
  // The newest distinct typed texts of the week (by product and text, the week's count of each
  // among the rows read), newest first: until typed texts are ranked by how often they come,
  // the newest stand in for the most common new ones.
  std::vector<TypedText> texts;
  std::string dashboardUrl;
};

// Reads the digest of `week` (findings: the 7 days ending on its last day against the 28
// before). Throws what the reader throws.
DigestContent ReadDigest(ReportReader& reader, const DigestWeek& week,
                         const std::string& dashboardUrl);

// "Uninstall statistics, 2026-12-21 to 2026-12-27".
std::string DigestSubject(const DigestContent& digest);
// The digest as plain text (LF line ends) and as an HTML document.
std::string DigestText(const DigestContent& digest);
std::string DigestHtml(const DigestContent& digest);

}  // namespace stats
