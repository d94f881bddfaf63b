#include <gtest/gtest.h>

#include <map>
#include <set>

#include "DemoReports.h"
#include "Findings.h"
#include "TextDecoder.h"

namespace stats {
namespace {

constexpr std::int64_t MsPerDay = 86400000;
constexpr std::int64_t LastDay = 20089;  // 2025-01-01, a Wednesday

std::vector<IngestReport> All(const DemoSettings& settings, std::size_t batch = 777) {
  DemoReports source(settings);
  std::vector<IngestReport> reports;
  while (source.Next(reports, batch)) {
  }
  return reports;
}

TEST(DemoReportsTest, GivesExactlyTheReportsAskedForInOrderWithinThePeriod) {
  const struct {
    std::int64_t reports;
    int days;
  } rows[] = {{1, 1}, {5, 30}, {1000, 7}, {12345, 90}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.reports) + " over " + std::to_string(row.days));
    DemoSettings settings;
    settings.reports = row.reports;
    settings.days = row.days;
    settings.lastDay = LastDay;
    const auto reports = All(settings);
    ASSERT_EQ(static_cast<std::int64_t>(reports.size()), row.reports);
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_GE(reports[i].receivedAtMs, (LastDay - row.days + 1) * MsPerDay);
      EXPECT_LT(reports[i].receivedAtMs, (LastDay + 1) * MsPerDay);
      if (i > 0) {
        EXPECT_LE(reports[i - 1].receivedAtMs, reports[i].receivedAtMs);
      }
    }
  }
}

TEST(DemoReportsTest, NoReportIsLaterThanTheLatestTime) {
  DemoSettings settings;
  settings.reports = 2000;
  settings.days = 2;
  settings.lastDay = LastDay;
  settings.latestMs = LastDay * MsPerDay + 3600000;  // 01:00 on the last day
  const auto reports = All(settings);
  ASSERT_EQ(reports.size(), 2000u);
  EXPECT_LE(reports.back().receivedAtMs, *settings.latestMs);
  EXPECT_GE(reports.back().receivedAtMs, LastDay * MsPerDay);
}

TEST(DemoReportsTest, WeekendsHaveFewerReportsThanWeekdays) {
  DemoSettings settings;
  settings.reports = 70000;
  settings.days = 28;
  settings.lastDay = LastDay;
  DemoReports source(settings);
  std::int64_t weekday = 0, weekend = 0;
  for (int i = 0; i < settings.days; ++i) {
    const std::int64_t day = LastDay - settings.days + 1 + i;
    const bool isWeekend = (day + 3) % 7 >= 5;
    (isWeekend ? weekend : weekday) += source.ReportsOfDay(i);
  }
  // Four weeks: 8 weekend days against 20 weekdays.
  EXPECT_LT(weekend * 20, weekday * 8 * 7 / 10);
}

TEST(DemoReportsTest, ReasonsAreSkewedAndTypedTextsDecodeFromTheirRawBytes) {
  DemoSettings settings;
  settings.reports = 20000;
  settings.products = 4;
  settings.lastDay = LastDay;
  std::map<int, int> reasons;
  std::set<std::string> products, systems;
  std::map<std::string, std::set<std::string>> versions;
  const TextDecoder western("windows-1252"), cyrillic("windows-1251");
  int typed = 0, cyrillicTyped = 0;
  for (const IngestReport& report : All(settings)) {
    ++reasons[report.reason ? static_cast<int>(*report.reason) : -1];
    products.insert(report.product);
    systems.insert(report.os);
    EXPECT_FALSE(report.version.empty());
    EXPECT_EQ(report.productRaw, report.product + " " + report.version);
    versions[report.product].insert(report.version);
    if (report.reason != Reason::Other) {
      EXPECT_FALSE(report.typedText.has_value());
      EXPECT_EQ(report.reasonRaw, report.reasonText);
      continue;
    }
    ++typed;
    ASSERT_TRUE(report.typedText.has_value());
    EXPECT_EQ(report.reasonText, "Other: " + *report.typedText);
    const bool isCyrillic = western.ToUtf8(report.reasonRaw) != report.reasonText;
    cyrillicTyped += isCyrillic;
    EXPECT_EQ((isCyrillic ? cyrillic : western).ToUtf8(report.reasonRaw), report.reasonText);
  }
  EXPECT_EQ(products.size(), 4u);
  // Over the default 90 days every product has had a few releases.
  for (const auto& [product, seen] : versions) {
    SCOPED_TRACE(product);
    EXPECT_GE(seen.size(), 3u);
  }
  EXPECT_GE(systems.size(), 8u);
  EXPECT_TRUE(systems.count("Windows XP"));
  EXPECT_GT(reasons[0], 2 * reasons[5]);
  EXPECT_GT(reasons[-1], 0);
  EXPECT_GT(typed, 1000);
  EXPECT_GT(cyrillicTyped, 100);
}

TEST(DemoReportsTest, TheSameSeedGivesTheSameReports) {
  DemoSettings settings;
  settings.reports = 500;
  settings.lastDay = LastDay;
  const auto first = All(settings, 100), second = All(settings, 33);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].receivedAtMs, second[i].receivedAtMs);
    EXPECT_EQ(first[i].reasonRaw, second[i].reasonRaw);
    EXPECT_EQ(first[i].os, second[i].os);
  }
}

// With a rise, the first product's Unstable share of the last 7 days is one the findings claim
// against the 28 days before; without one it is not, and the other products are untouched.
TEST(DemoReportsTest, ARiseOfUnstableIsOneTheFindingsClaim) {
  for (const int riseDays : {0, 21}) {
    SCOPED_TRACE("rise over " + std::to_string(riseDays) + " days");
    DemoSettings settings;
    settings.reports = 20000;
    settings.days = 60;
    settings.lastDay = LastDay;
    settings.riseDays = riseDays;
    const FindingPeriod period = DaysEndingOn(LastDay);
    std::map<std::string, std::vector<ReasonWindowCounts>> counts;
    for (const IngestReport& report : All(settings)) {
      const std::int64_t day = report.receivedAtMs / MsPerDay;
      if (day < period.beforeFirst) continue;
      std::vector<ReasonWindowCounts>& product = counts[report.product];
      if (product.empty()) {
        for (int reason = -1; reason < ReasonCount; ++reason) product.push_back({reason, 0, 0});
      }
      ReasonWindowCounts& reason =
          product[static_cast<std::size_t>(report.reason ? static_cast<int>(*report.reason) : -1) +
                  1];
      ++(day >= period.recentFirst ? reason.recent : reason.before);
    }
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [product, reasons] : counts) {
      SCOPED_TRACE(product);
      const std::vector<Finding> findings = FindRises(product, period, reasons);
      const bool risen = riseDays > 0 && product == DemoProductNames()[0];
      ASSERT_EQ(findings.size(), risen ? 1u : 0u);
      if (risen) {
        EXPECT_EQ(findings[0].reason, static_cast<int>(Reason::Unstable));
      }
    }
  }
}

}  // namespace
}  // namespace stats
