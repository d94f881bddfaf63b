#include <gtest/gtest.h>

#include "FindingsPart.h"

namespace stats {
namespace {

TEST(FindingsPartTest, OneSentenceAFindingWithTheReasonMarkedAndTheProductLinked) {
  const std::vector<Finding> findings =
      FindRises("<b>Velmora</b> & Co", DaysEndingOn(20000), {{0, 212, 400}, {1, 472, 1822}});
  ASSERT_EQ(findings.size(), 1u);
  const std::string html = FindingsPart(findings);
  EXPECT_NE(html.find("<li><a href=\"/?product=%3Cb%3EVelmora%3C%2Fb%3E%20%26%20Co&amp;"
                      "period=7\">&lt;b&gt;Velmora&lt;/b&gt; &amp; Co</a>: <em>Unstable</em> "
                      "rose from 18 % to 31 % in the last 7 days (212 of 684 reports)</li>"),
            std::string::npos)
      << html;
  EXPECT_EQ(html.find("<b>"), std::string::npos);
}

TEST(FindingsPartTest, SaysSoWhenNothingRose) {
  const std::string html = FindingsPart({});
  EXPECT_NE(html.find("No reason's share rose significantly in the last 7 days"),
            std::string::npos);
  EXPECT_EQ(html.find("<li>"), std::string::npos);
}

}  // namespace
}  // namespace stats
