/*
 * Checks that the page and the JSON stay short when the database holds far more distinct values,
 * or far longer texts, than they can list. Each test stores reports in a real backend, reads them
 * back through a query as the dashboard would, and then measures and searches the output. What was
 * cut must still be accounted for: in counts, in one entry for the other values, through the
 * product search or as omitted bytes. The tests run once per backend, and their expected numbers
 * follow from what SetUp stores.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "DashboardSummary.h"
#include "DashboardView.h"
#include "ReportReader.h"
#include "ReportStore.h"
#include "StoreTestSupport.h"
#include "SummaryJson.h"
#include "SummaryPage.h"

namespace stats {
namespace {

using testing::MakeReport;
using testing::MsPerDay;

// A fixed day number instead of the real date, so that the stored reports always fall inside the
// seven days the queries ask for.
constexpr std::int64_t Today = 20500;
constexpr int Products = 2000;
constexpr int MadeUpSystems = 600;

// Moves on by one character after a match, so overlapping matches count too.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A database poisoned as a stranger would: thousands of product codes and made-up Windows names,
// beside a few real products; the page, the API and the choices must stay as short as ever.
class BoundedPageTest : public testing::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A skip in the base class only leaves its own SetUp, so this one has to stop by itself before
    // it uses the backend.
    if (IsSkipped()) return;
    auto store = OpenReportStore(database_, backend_->Options());
    std::vector<IngestReport> reports;
    std::int64_t ms = (Today - 3) * MsPerDay;
    // Codes run from Junk100000 to Junk101999 with one report each. The first 600 bring a Windows
    // name of their own; the other 1400 share Windows XP. Each report gets its own millisecond.
    for (int i = 0; i < Products; ++i) {
      const std::string os = i < MadeUpSystems ? "Made up " + std::to_string(i) : "Windows XP";
      reports.push_back(MakeReport("Junk" + std::to_string(100000 + i), "Unstable", os, ++ms));
    }
    // With 30 reports each, the two real products outrank every made-up code and so must head the
    // list. They tie with each other, which leaves the order to their names.
    for (int i = 0; i < 30; ++i) {
      reports.push_back(MakeReport("Real", "Other: too slow", "Windows 7", ++ms));
      reports.push_back(MakeReport("Also Real", "Too expensive", "Windows 10", ++ms));
    }
    store->StoreBatch(reports);
    reader_ = OpenReportReader(database_);
  }

  DashboardSummary Summary(const std::string& query) {
    return ReadSummary(*reader_, ParseDashboardView(query, Today), Today);
  }

  std::unique_ptr<ReportReader> reader_;
};

TEST_P(BoundedPageTest, ListsAreCutAndTheOtherValuesAreOneEntry) {
  const DashboardSummary summary = Summary("period=7");
  ASSERT_EQ(summary.productTotals.size(), static_cast<std::size_t>(ProductsPerPage));
  EXPECT_EQ(summary.productTotals[0].product, "Also Real");
  EXPECT_EQ(summary.productTotals[1].product, "Real");
  EXPECT_EQ(summary.productsMatching, Products + 2);
  EXPECT_EQ(summary.products.size(), static_cast<std::size_t>(ProductsPerPage));
  EXPECT_EQ(summary.otherSystems, MadeUpSystems);
  ASSERT_FALSE(summary.systemTotals.empty());
  EXPECT_TRUE(summary.systemTotals.back().other);
  // Both numbers are 600 only because each made-up name has a single report: otherSystems counts
  // distinct names, this one counts reports.
  EXPECT_EQ(summary.systemTotals.back().count, MadeUpSystems);
  EXPECT_EQ(summary.systems, (std::vector<std::string>{"Windows 10", "Windows 7", "Windows XP"}));

  const std::string page = SummaryPage(summary);
  // Without the cut the page holds every code and name: far more than 200 KB here.
  EXPECT_LT(page.size(), 40u * 1024) << "the page grew with the stored values";
  // A column of the reason-by-Windows table that a phone sums with the others ("rest").
  EXPECT_NE(page.find("<th class=\"n rest\">other values (600 distinct)</th>"), std::string::npos);
  EXPECT_GE(Occurrences(page, "other values (600 distinct)"), 2u);  // the chart and the table
  EXPECT_EQ(Occurrences(page, "Made up"), 0u);
  EXPECT_NE(page.find("The 50 most reported of 2002 products"), std::string::npos);
  EXPECT_NE(page.find("name=\"product_search\""), std::string::npos);

  const auto json = nlohmann::json::parse(SummaryJson(summary));
  EXPECT_EQ(json.at("products").size(), static_cast<std::size_t>(ProductsPerPage));
  EXPECT_EQ(json.at("products_matching"), Products + 2);
  // Three real systems and one entry for all the others, which has a null name so that it cannot
  // be mistaken for a stored one.
  EXPECT_EQ(json.at("systems").size(), 4u);
  EXPECT_TRUE(json.at("systems")[3].at("os").is_null());
  EXPECT_EQ(json.at("systems")[3].at("other_values"), MadeUpSystems);
  EXPECT_LT(json.dump().size(), 20u * 1024);
}

TEST_P(BoundedPageTest, EveryProductIsReachableThroughTheSearch) {
  const struct {
    const char* name;
    const char* query;
    std::vector<std::string> products;
    std::int64_t matching;
  } cases[] = {
      {"one code past the cut", "period=7&product_search=101999", {"Junk101999"}, 1},
      {"a part of many codes, cut", "period=7&product_search=junk10199", {}, 10},
      {"case does not matter", "period=7&product_search=REAL", {"Also Real", "Real"}, 2},
      {"a wildcard is a character", "period=7&product_search=%25", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DashboardSummary summary = Summary(c.query);
    EXPECT_EQ(summary.productsMatching, c.matching);
    // An empty list means that only the count is compared.
    if (!c.products.empty()) {
      std::vector<std::string> listed;
      for (const ProductTotal& total : summary.productTotals) listed.push_back(total.product);
      EXPECT_EQ(listed, c.products);
    }
  }
  // A product chosen outside the list stays chosen in the form.
  const DashboardSummary chosen = Summary("period=7&product=Junk101999");
  EXPECT_EQ(chosen.total, 1);
  EXPECT_NE(SummaryPage(chosen).find("<option value=\"Junk101999\" selected>"), std::string::npos);
}

TEST_P(BoundedPageTest, LongTypedTextsAreCutOnThePage) {
  // 25 texts as long as the edit box takes, in two-byte characters: 64 KB each.
  std::vector<IngestReport> reports;
  std::string longest;
  // Each round adds the two bytes of one é, 65534 in all. Cutting at a fixed number of bytes could
  // split a character.
  for (int i = 0; i < 32767; ++i) longest += "\xc3\xa9";
  for (int i = 0; i < TypedTextsPerPage; ++i) {
    IngestReport report =
        MakeReport("Real", "Other: x", "Windows 7", (Today - 1) * MsPerDay + 1000 + i);
    // The leading number makes each text distinct, so they stay separate rows.
    report.typedText = std::to_string(i) + longest;
    report.reasonText = "Other: " + *report.typedText;
    reports.push_back(report);
  }
  OpenReportStore(database_, backend_->Options())->StoreBatch(reports);
  const DashboardSummary summary = Summary("period=7");
  ASSERT_EQ(summary.typed.rows.size(), static_cast<std::size_t>(TypedTextsPerPage));
  const std::string page = SummaryPage(summary);
  // Uncut, the 25 texts alone would come to about 1.6 MB.
  EXPECT_LT(page.size(), 150u * 1024) << "25 long texts made the page heavy";
  EXPECT_NE(page.find("more bytes (the export holds the whole text)"), std::string::npos);
  // The parser throws on invalid UTF-8, so a text cut in the middle of a character would fail
  // here.
  const auto json = nlohmann::json::parse(SummaryJson(summary));
  EXPECT_LT(json.dump().size(), 100u * 1024);
  const auto& first = json.at("typed_texts").at("rows")[0];
  // The bytes shown and the bytes reported as omitted must add up to the length of the summary's
  // text.
  EXPECT_EQ(first.at("text").get<std::string>().size() +
                first.at("text_omitted_bytes").get<std::size_t>(),
            summary.typed.rows[0].text.size());
}

INSTANTIATE_TEST_SUITE_P(Backends, BoundedPageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           // The backend's name ends the test's name, so a failure shows which
                           // database it came from.
                           return row.param;
                         });

}  // namespace
}  // namespace stats
