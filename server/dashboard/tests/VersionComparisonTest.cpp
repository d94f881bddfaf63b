/*
 * Checks which two versions are compared and how their reasons are set side by side.
 * ChooseVersionComparison returns positions in the list it was given, and it relies on that list
 * being ordered from newest to oldest. CompareReasonShares then takes two of the versions and
 * gives one row per reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VersionComparison.h"

namespace stats {
namespace {

// Three versions, newest first, as ProductVersions gives them.
std::vector<VersionTotal> Versions() {
  return {
      {"2.0", 30, 10, 10, {{0, 6}, {4, 4}}},
      {"1.1", 20, 20, 20, {{0, 5}, {4, 10}, {6, 5}}},
      {"1.0", 10, 40, 8, {{0, 8}}},
  };
}

TEST(VersionComparisonTest, TheNewestAgainstTheOneBeforeUnlessTheQueryNamesOthers) {
  // An unknown name counts as not given, and so does a second name equal to the first. A missing
  // partner is the next older version, or the newest if the oldest was named. With fewer than two
  // versions neither position is set.
  const struct {
    const char* name;
    std::vector<VersionTotal> versions;
    const char* compare;
    const char* against;
    std::optional<std::size_t> newer, older;
  } rows[] = {
      {"the default", Versions(), "", "", 0, 1},
      {"both named", Versions(), "1.0", "2.0", 2, 0},
      {"one named: the one before it", Versions(), "1.1", "", 1, 2},
      {"the oldest named: against the newest", Versions(), "1.0", "", 2, 0},
      {"only the other named", Versions(), "", "1.1", 0, 1},
      {"only the newest as the other", Versions(), "", "2.0", 1, 0},
      {"the same twice", Versions(), "1.1", "1.1", 1, 2},
      {"unknown names", Versions(), "9", "8", 0, 1},
      {"one version: nothing to compare", {Versions()[0]}, "", "", {}, {}},
      {"no versions", {}, "2.0", "1.0", {}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const VersionView view = ChooseVersionComparison(row.versions, row.compare, row.against);
    EXPECT_EQ(view.versions.size(), row.versions.size());
    EXPECT_EQ(view.newer, row.newer);
    EXPECT_EQ(view.older, row.older);
  }
}

TEST(VersionComparisonTest, EachReasonHasTheShareOfEachVersionsOwnReports) {
  const std::vector<VersionTotal> versions = Versions();
  const std::vector<ReasonShares> shares = CompareReasonShares(versions[0], versions[1]);
  ASSERT_EQ(shares.size(), 7u);  // none of them has texts outside the seven
  const struct {
    int reason;
    std::int64_t newer, older;
    double newerShare, olderShare;
  } rows[] = {
      {0, 6, 5, 0.6, 0.25},
      {1, 0, 0, 0, 0},
      {4, 4, 10, 0.4, 0.5},
      {6, 0, 5, 0, 0.25},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    // The first seven rows stand in the order of the reasons, so a reason is also its index.
    const ReasonShares& got = shares[static_cast<std::size_t>(row.reason)];
    EXPECT_EQ(got.reason, row.reason);
    EXPECT_EQ(got.newerCount, row.newer);
    EXPECT_EQ(got.olderCount, row.older);
    EXPECT_DOUBLE_EQ(got.newerShare, row.newerShare);
    EXPECT_DOUBLE_EQ(got.olderShare, row.olderShare);
  }
  // A text outside the seven reasons adds an eighth row at the end. It has 1 of the 2 reports
  // here, so 0.5, and 0 for the version that has none.
  VersionTotal unknown{"2.1", 40, 2, 2, {{UnknownReason, 1}, {0, 1}}};
  const std::vector<ReasonShares> withUnknown = CompareReasonShares(unknown, versions[2]);
  ASSERT_EQ(withUnknown.size(), 8u);
  EXPECT_EQ(withUnknown.back().reason, UnknownReason);
  EXPECT_DOUBLE_EQ(withUnknown.back().newerShare, 0.5);
  EXPECT_DOUBLE_EQ(withUnknown.back().olderShare, 0.0);
  EXPECT_EQ(VersionLabel(""), "(no version)");
}

}  // namespace
}  // namespace stats
