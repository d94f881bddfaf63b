#include <gtest/gtest.h>

#include <string>

#include "BuildSettings.h"
#include "ReportComposition.h"

namespace {

const std::string UrlStart = std::string("http://") + StatsHost + "/stat/uninstall.php?prj=";
const std::string MailStart = std::string("mailto:") + FeedbackMailbox + "?subject=";

TEST(ReportComposition, StatsUrls) {
  const struct {
    std::string productCode, reasonText, osName, query;
  } cases[] = {
      {"Demo Tool 2", "Lacks some functions", "Windows XP",
       "Demo+Tool+2&reason=Lacks+some+functions&os=Windows+XP"},
      {"Demo Tool 2", "Other: too slow, sorry", "Windows 95 OSR 2",
       "Demo+Tool+2&reason=Other%3a+too+slow%2c+sorry&os=Windows+95+OSR+2"},
      {"", "Other: ", "Unknown", "&reason=Other%3a+&os=Unknown"},
      {"A&B", "Other: x&os=fake", "Windows ME",
       "A%26B&reason=Other%3a+x%26os%3dfake&os=Windows+ME"},
      {"\xCF\xF0", "Other: \xE9", "Windows 2000", "%cf%f0&reason=Other%3a+%e9&os=Windows+2000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComposeStatsUrl(c.productCode, c.reasonText, c.osName), UrlStart + c.query)
        << "product \"" << c.productCode << "\" reason \"" << c.reasonText << "\"";
  }
}

// The tree's STATS_HOST (the test presets configure 127.0.0.1:8080) reaches the URL with its port.
TEST(ReportComposition, StatsUrlCarriesTheConfiguredHostAndPort) {
  EXPECT_EQ(ComposeStatsUrl("P", "R", "O"), std::string("http://") + CONFIGURED_STATS_HOST +
                                                "/stat/uninstall.php?prj=P&reason=R&os=O");
}

TEST(ReportComposition, MailUris) {
  const struct {
    std::string productCode, reasonText, afterSubject;
  } cases[] = {
      {"Demo Tool 2", "Lacks some functions",
       "uninstall+Demo+Tool+2&body=Lacks%20some%20functions"},
      {"Demo Tool 2", "Other: too slow, sorry",
       "uninstall+Demo+Tool+2&body=Other:%20too%20slow,%20sorry"},
      {"", "Other: ", "uninstall+&body=Other:%20"},
      // Bytes from 0x80 stay single raw bytes in the body; "+" and "," too.
      {"X", "Other: \xE9\xFF+1,2", "uninstall+X&body=Other:%20\xE9\xFF+1,2"},
      // Nothing in the reason can end the body or add a field to the message.
      {"X", "Other: A&B", "uninstall+X&body=Other:%20A%26B"},
      {"X", "Other: &cc=evil@example.org&attach=C:\\x",
       "uninstall+X&body=Other:%20%26cc=evil@example.org%26attach=C:\\x"},
      {"X", "Other: 100% sure? #1", "uninstall+X&body=Other:%20100%25%20sure%3f%20%231"},
      {"X",
       "Other: a\tb\r\nc\x7f"
       "d",
       "uninstall+X&body=Other:%20a%09b%0d%0ac%7fd"},
      // The product code is in the subject, where UrlEncode already escapes "&".
      {"P&cc=x", "Unstable", "uninstall+P%26cc%3dx&body=Unstable"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComposeMailUri(c.productCode, c.reasonText), MailStart + c.afterSubject)
        << "product \"" << c.productCode << "\" reason \"" << c.reasonText << "\"";
  }
}

}  // namespace
