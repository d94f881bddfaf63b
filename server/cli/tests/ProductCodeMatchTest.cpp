#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProductCodeMatch.h"

namespace stats {
namespace {

const std::vector<std::string> Stored = {
    "", "Alpha", "Velmora Pro", "Velmora Studio", "Velmora_Studio_Legacy", "Zeta 2"};

TEST(ProductCodeMatchTest, NamesTheStoredCodeTheProgramWouldHaveSent) {
  const struct {
    const char* given;
    std::optional<std::string> product;
  } rows[] = {
      {"Velmora_Studio", "Velmora Studio"},
      {"Velmora Studio", "Velmora Studio"},
      {"Velmora_Pro", "Velmora Pro"},
      {"Zeta_2", "Zeta 2"},
      {"Alpha", "Alpha"},
      // A code with "_" that the program never sends is still found as it is written.
      {"Velmora_Studio_Legacy", "Velmora_Studio_Legacy"},
      // The program sends the empty code when it was started without one.
      {"", ""},
      {"alpha", std::nullopt},
      {"Velmora  Studio", std::nullopt},
      {"Velmora Studio Legacy", std::nullopt},
      {"Velmora", std::nullopt},
      {"Beta", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("given \"") + row.given + "\"");
    const ProductMatch match = MatchProductCode(row.given, Stored);
    EXPECT_EQ(match.product, row.product);
    if (match.product) {
      EXPECT_TRUE(match.nearest.empty());
    }
  }
}

TEST(ProductCodeMatchTest, TheProgramsReadingWinsOverTheWrittenCode) {
  // Both stored: `Velmora_Studio` is what a maker writes for the program's "Velmora Studio".
  const std::vector<std::string> stored = {"Velmora Studio", "Velmora_Studio"};
  EXPECT_EQ(MatchProductCode("Velmora_Studio", stored).product, "Velmora Studio");
  EXPECT_EQ(MatchProductCode("Velmora Studio", stored).product, "Velmora Studio");
}

TEST(ProductCodeMatchTest, OffersTheNearestStoredCodesNearestFirst) {
  const struct {
    const char* given;
    std::vector<std::string> nearest;
  } rows[] = {
      // A letter swapped, one missing, the case: within the distance.
      {"Velmora Stduio", {"Velmora Studio"}},
      {"Velmora_Studo", {"Velmora Studio"}},
      {"velmora_studio", {"Velmora Studio", "Velmora_Studio_Legacy"}},
      {"ALPHA", {"Alpha"}},
      {"Alpa", {"Alpha"}},
      // Typed short: every code that starts with it, the shortest first.
      {"Velmora", {"Velmora Pro", "Velmora Studio", "Velmora_Studio_Legacy"}},
      {"velmora_s", {"Velmora Studio", "Velmora_Studio_Legacy"}},
      // Typed with a version after it: the code it starts with.
      {"Velmora_Studio_2.4.1", {"Velmora Studio"}},
      {"Zeta 2 beta", {"Zeta 2"}},
      {"Zeta", {"Zeta 2"}},
      {"Alphx", {"Alpha"}},
      // Three letters away from "Zeta 2", more than a short code may be; the empty code is not
      // near every code for starting it.
      {"Beta", {}},
      {"Omega", {}},
      {"Something else entirely", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("given \"") + row.given + "\"");
    const ProductMatch match = MatchProductCode(row.given, Stored);
    EXPECT_FALSE(match.product);
    EXPECT_EQ(match.nearest, row.nearest);
  }
}

TEST(ProductCodeMatchTest, KeepsTheNearestFewOfManyAndBoundsLongCodes) {
  std::vector<std::string> stored;
  for (int i = 0; i < 20; ++i) stored.push_back("Product " + std::to_string(i));
  const std::string longCode(32 * 1024, 'x');
  stored.push_back(longCode);
  EXPECT_EQ(NearestProductCodes("Product 1x", stored, 3),
            (std::vector<std::string>{"Product 1", "Product 10", "Product 11"}));
  EXPECT_EQ(NearestProductCodes(longCode.substr(1) + "y", stored),
            (std::vector<std::string>{longCode}));
  EXPECT_EQ(NearestProductCodes(std::string(32 * 1024, 'y'), stored), std::vector<std::string>{});
}

TEST(ProductCodeMatchTest, SaysWhatItReadAndNeverPrintsAControlCharacter) {
  const std::vector<std::string> stored = {"Velmora Studio", "Velmora\x1b Stdi"};
  const struct {
    const char* given;
    bool anyStored;
    std::string message;
  } rows[] = {
      {"Velmora_Stdio", true,
       "no report of the product \"Velmora_Stdio\" (read as the program sends it: \"Velmora "
       "Stdio\"); the nearest stored codes: \"Velmora Studio\", \"Velmora\xef\xbf\xbd Stdi\""},
      {"Omega", true,
       "no report of the product \"Omega\"; no stored code is near it (uninstall-stats export "
       "lists the reports)"},
      {"Omega", false, "no report of the product \"Omega\"; the database holds no report at all"},
      // The uninstaller's code with its version, copied as it stands.
      {"Velmora_Studio_2.4.1", true,
       "no report of the product \"Velmora_Studio_2.4.1\" (read as the program sends it: "
       "\"Velmora Studio 2.4.1\"); the nearest stored code: \"Velmora Studio\"; a version at the "
       "end of a code is stored apart: product \"Velmora Studio\", version \"2.4.1\" (export "
       "takes it as --product-version)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.given);
    const ProductMatch match =
        MatchProductCode(row.given, row.anyStored ? stored : std::vector<std::string>{});
    EXPECT_EQ(NoSuchProductMessage(row.given, match, row.anyStored), row.message);
  }
}

}  // namespace
}  // namespace stats
