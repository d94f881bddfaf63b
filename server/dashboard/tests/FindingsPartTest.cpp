/*
 * Checks how findings, the reasons whose share of a product's reports rose, are shown. FindRises
 * makes them from counts in two periods, and FindingsPart, SummaryPage and SummaryJson turn them
 * into a section, a whole page and the API's answer.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FindingsPart.h"
#include "SummaryJson.h"
#include "SummaryPage.h"

namespace stats {
namespace {

TEST(FindingsPartTest, OneSentenceAFindingWithTheReasonMarkedAndTheProductLinked) {
  // Each entry is a reason, its recent count and its count before. Reason 0 goes from 400 of 2,222
  // (18 %) to 212 of 684 (31 %) and is reported. Reason 1 falls from 82 % to 69 %, so there is one
  // finding.
  const std::vector<Finding> findings =
      FindRises("<b>Velmora</b> & Co", DaysEndingOn(20000), {{0, 212, 400}, {1, 472, 1822}});
  ASSERT_EQ(findings.size(), 1u);
  const std::string html = FindingsPart(findings);
  // The product is percent-encoded in the link and HTML-escaped in the text, and the & between the
  // parameters is written as &amp; in the attribute.
  EXPECT_NE(html.find("<li><a href=\"/?product=%3Cb%3EVelmora%3C%2Fb%3E%20%26%20Co&amp;"
                      "period=7\">&lt;b&gt;Velmora&lt;/b&gt; &amp; Co</a>: <em>Unstable</em> "
                      "rose from 18 % to 31 % in the last 7 days (212 of 684 reports)</li>"),
            std::string::npos)
      << html;
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find("Against the 28 days before, by a two-proportion test at p &lt; 0.01, with "
                      "at least 10 reports of the reason and 30 in each period (UTC days)."),
            std::string::npos);
}

TEST(FindingsPartTest, SaysSoWhenNothingRose) {
  const std::string html = FindingsPart({});
  EXPECT_NE(html.find("No reason's share rose significantly in the last 7 days"),
            std::string::npos);
  // The message replaces the list, so there is no empty item either.
  EXPECT_EQ(html.find("<li>"), std::string::npos);
}

// The page opens with the findings, above the filters and the rest of the view; the API gives
// them too.
TEST(FindingsPartTest, ThePageOpensWithThemAndTheApiGivesThem) {
  DashboardSummary summary;
  summary.today = 20000;
  summary.total = 684;
  summary.findings = FindRises("Velmora", DaysEndingOn(20000), {{0, 212, 400}, {1, 472, 1822}});
  const std::string page = SummaryPage(summary);
  const std::size_t findings = page.find("<section id=\"findings\">");
  ASSERT_NE(findings, std::string::npos);
  for (const char* later :
       {"<form id=\"filters\"", "<section id=\"products\">", "<section id=\"reasons\">"}) {
    SCOPED_TRACE(later);
    // find gives the largest possible value when nothing is found, so without this check a missing
    // section would pass as one that comes later.
    ASSERT_NE(page.find(later), std::string::npos);
    EXPECT_LT(findings, page.find(later));
  }
  const nlohmann::json api = nlohmann::json::parse(SummaryJson(summary));
  ASSERT_EQ(api["findings"].size(), 1u);
  // The API sentence is plain text: asterisks mark the reason where the page uses an em element.
  EXPECT_EQ(api["findings"][0]["sentence"],
            "Velmora: *Unstable* rose from 18 % to 31 % in the last 7 days (212 of 684 reports)");
  // Seven days with the last one included: day 20000 is 2024-10-04, so the first is six days
  // earlier.
  EXPECT_EQ(api["findings"][0]["recent"]["first_day"], "2024-09-28");
  EXPECT_EQ(api["findings"][0]["before"]["of_reason"], 400);
}

}  // namespace
}  // namespace stats
