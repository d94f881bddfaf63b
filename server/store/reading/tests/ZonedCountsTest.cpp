#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AllCountRows.h"
#include "LocalDays.h"
#include "ReportReader.h"
#include "ReportStore.h"
#include "StoreTestSupport.h"
#include "UtcDay.h"
#include "ZonedPeriod.h"

namespace stats {
namespace {

using testing::MakeReport;

TEST(ZonedPeriodTest, APeriodIsReadAsUtcDaysToTheNearestMidnightsAndTheHoursBetween) {
  constexpr std::int64_t D = 20000;  // a UTC day; D * 24 its first hour
  const struct {
    const char* name;
    HourPeriod period;
    UtcDaySplit split;
  } rows[] = {
      {"UTC days", {D * 24, (D + 3) * 24}, {true, D, D + 2, {}}},
      {"a day west of UTC: the UTC day, its first hours taken off, the next day's added",
       {D * 24 + 8, (D + 1) * 24 + 8},
       {true, D, D, {{D * 24, D * 24 + 8, -1}, {(D + 1) * 24, (D + 1) * 24 + 8, 1}}}},
      {"a day east of UTC: the day before's last hours added, its own taken off",
       {D * 24 - 6, (D + 1) * 24 - 6},
       {true, D, D, {{D * 24 - 6, D * 24, 1}, {(D + 1) * 24 - 6, (D + 1) * 24, -1}}}},
      {"three days east of UTC",
       {D * 24 - 5, (D + 3) * 24 - 5},
       {true, D, D + 2, {{D * 24 - 5, D * 24, 1}, {(D + 3) * 24 - 5, (D + 3) * 24, -1}}}},
      {"under a day between two midnights",
       {D * 24 + 13, D * 24 + 35},
       {false, {}, {}, {{D * 24 + 13, (D + 1) * 24, 1}, {(D + 1) * 24, D * 24 + 35, 1}}}},
      {"open before",
       {std::nullopt, (D + 1) * 24 + 7},
       {true, {}, D, {{(D + 1) * 24, (D + 1) * 24 + 7, 1}}}},
      {"open after", {D * 24 + 7, std::nullopt}, {true, D, {}, {{D * 24, D * 24 + 7, -1}}}},
      {"open both", {}, {true, {}, {}, {}}},
      {"empty", {D * 24 + 7, D * 24 + 7}, {false, {}, {}, {}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const UtcDaySplit split = SplitAtUtcDays(row.period);
    EXPECT_EQ(split.hasDays, row.split.hasDays);
    EXPECT_EQ(split.firstDay, row.split.firstDay);
    EXPECT_EQ(split.lastDay, row.split.lastDay);
    EXPECT_EQ(split.hours, row.split.hours);
  }
}

TEST(ZonedPeriodTest, ARunOfOneOffsetIsReadAsWholeUtcDaysAndTheHoursAtItsEdges) {
  constexpr std::int64_t D = 20000;
  // shiftMs as HourSpans gives it: an hour less a millisecond, plus the offset.
  const auto shift = [](std::int64_t offsetMinutes) {
    return MsPerHour - 1 + offsetMinutes * 60000;
  };
  const struct {
    const char* name;
    HourSpan span;
    SpanDays days;
  } rows[] = {
      {"UTC: whole days, nothing moved",
       {D * 24, (D + 3) * 24, shift(0)},
       {D, D + 3, {}, 24, 24, 1}},
      {"Los Angeles in summer: a day's first 7 hours go to the day before",
       {D * 24 + 7, (D + 3) * 24 + 7, shift(-7 * 60)},
       {D + 1,
        D + 3,
        {{D * 24 + 7, (D + 1) * 24, shift(-7 * 60)},
         {(D + 3) * 24, (D + 3) * 24 + 7, shift(-7 * 60)}},
        0,
        7,
        -1}},
      {"Berlin in winter: a day's last hour goes to the day after",
       {D * 24 - 1, (D + 2) * 24 + 10, shift(60)},
       {D,
        D + 2,
        {{D * 24 - 1, D * 24, shift(60)}, {(D + 2) * 24, (D + 2) * 24 + 10, shift(60)}},
        23,
        24,
        1}},
      {"Kolkata: the day starts at the UTC hour that holds its midnight, 6 hours moved",
       {D * 24 - 6, (D + 2) * 24 - 6, shift(5 * 60 + 30)},
       {D,
        D + 1,
        {{D * 24 - 6, D * 24, shift(330)}, {(D + 1) * 24, (D + 2) * 24 - 6, shift(330)}},
        18,
        24,
        1}},
      {"shorter than a whole UTC day: its hours alone",
       {D * 24 + 3, (D + 1) * 24 + 2, shift(-3 * 60)},
       {0, 0, {{D * 24 + 3, (D + 1) * 24 + 2, shift(-3 * 60)}}, 0, 3, -1}},
      {"empty", {D * 24 + 3, D * 24 + 3, shift(0)}, {0, 0, {}, 24, 24, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SplitSpanAtUtcDays(row.span), row.days);
  }
}

// Reports in every hour around the days on which the clocks change, on each backend: the local
// days hold the hours they have (23 when the clocks go forward, 25 when they go back), in the
// counts, the chart, the products list and the export alike.
class ZonedCountsTest : public testing::BackendTest {};

TEST_P(ZonedCountsTest, ReportsAroundAChangeOfTheClocksLandOnTheirLocalDays) {
  if (IsSkipped()) return;
  const struct {
    const char* zone;
    const char* firstDay;   // the day before the change
    const char* startDate;  // its local midnight in UTC: date and hour
    int startHour;
    std::int64_t hours[3];  // the day before, the day of the change, the day after
  } rows[] = {
      {"America/Los_Angeles", "2026-03-07", "2026-03-07", 8, {24, 23, 24}},
      {"America/Los_Angeles", "2026-10-31", "2026-10-31", 7, {24, 25, 24}},
      {"Europe/Berlin", "2026-03-28", "2026-03-27", 23, {24, 23, 24}},
      {"Europe/Berlin", "2026-10-24", "2026-10-23", 22, {24, 25, 24}},
      // No change of the clocks; a day starts at 18:00 UTC, the hour that holds its midnight.
      {"Asia/Kolkata", "2026-06-10", "2026-06-09", 18, {24, 24, 24}},
  };
  auto store = OpenReportStore(database_, backend_->Options());
  // One report in every UTC hour from two days before the first local day to two days after
  // the last, at the half hour; the reason alternates by hour.
  for (const auto& row : rows) {
    const std::int64_t first = *ParseUtcDay(row.firstDay);
    std::vector<IngestReport> batch;
    for (std::int64_t hour = (first - 2) * 24; hour < (first + 5) * 24; ++hour) {
      batch.push_back(MakeReport(row.zone, hour % 2 == 0 ? "Unstable" : "Too expensive",
                                 "Windows XP", hour * MsPerHour + MsPerHour / 2));
    }
    store->StoreBatch(batch);
  }
  auto reader = OpenReportReader(database_);
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.zone) + " from " + row.firstDay);
    const std::int64_t first = *ParseUtcDay(row.firstDay);
    const std::int64_t startHour = *ParseUtcDay(row.startDate) * 24 + row.startHour;
    // The expected counts from the table alone: the local days' hours follow each other from
    // the first local midnight.
    std::map<std::int64_t, std::int64_t> all, unstable;
    std::int64_t hour = startHour;
    for (int i = 0; i < 3; ++i) {
      for (std::int64_t h = 0; h < row.hours[i]; ++h, ++hour) {
        ++all[first + i];
        if (hour % 2 == 0) ++unstable[first + i];
      }
    }
    for (const bool oneProduct : {true, false}) {
      for (const bool reasonChosen : {false, true}) {
        SCOPED_TRACE(std::string(oneProduct ? "one product" : "every product") +
                     (reasonChosen ? ", Unstable" : ""));
        ReportFilter filter;
        filter.zone = TimeZone::Open(row.zone);
        ASSERT_TRUE(filter.zone);
        filter.sinceDay = first;
        filter.untilDay = first + 2;
        if (oneProduct) filter.product = row.zone;
        if (reasonChosen) filter.reason = 0;
        const auto& expected = reasonChosen ? unstable : all;
        std::int64_t expectedTotal = 0;
        for (const auto& [day, count] : expected) expectedTotal += count;
        const CountTotals totals = reader->Totals(filter);
        EXPECT_EQ(totals.total, expectedTotal);
        std::map<std::int64_t, std::int64_t> days;
        for (const DayTotal& day : totals.days) days[day.day] = day.count;
        EXPECT_EQ(days, expected);
        // The aggregated export's rows: the same local days, from the hourly counts on each
        // side of the change; by week, one week's or two weeks' rows adding up to the total.
        CountRowsQuery dayRows;
        dayRows.group = {false, false, false, false};
        std::map<std::int64_t, std::int64_t> exportedDays;
        for (const CountRow& one : testing::AllCountRows(*reader, filter, dayRows)) {
          exportedDays[one.firstDay] += one.count;
        }
        EXPECT_EQ(exportedDays, expected);
        CountRowsQuery weekRows;
        weekRows.step = CountStep::Week;
        std::int64_t weekTotal = 0;
        for (const CountRow& one : testing::AllCountRows(*reader, filter, weekRows)) {
          EXPECT_EQ(one.firstDay, WeekStart(one.firstDay));
          EXPECT_EQ(one.product, row.zone);
          EXPECT_EQ(one.os, "Windows XP");
          weekTotal += one.count;
        }
        EXPECT_EQ(weekTotal, expectedTotal);
        std::int64_t byReason = 0;
        for (const ReasonTotal& reason : totals.reasons) byReason += reason.count;
        EXPECT_EQ(byReason, expectedTotal);
        EXPECT_EQ(reader->CountReports(filter), expectedTotal);
        ProductQuery products;
        products.search = row.zone;
        const ProductPage page = reader->ProductTotals(filter, products);
        ASSERT_EQ(page.rows.size(), 1u);
        EXPECT_EQ(page.rows[0].total, expectedTotal);
        // The period before is as long, in local days; the reports begin two UTC days before
        // the first day.
        std::int64_t before = 0;
        for (std::int64_t h = (first - 2) * 24; h < startHour; ++h) {
          if (!reasonChosen || h % 2 == 0) ++before;
        }
        EXPECT_EQ(page.rows[0].previousTotal, before);
        std::map<std::int64_t, std::int64_t> exported;
        reader->ForEachReport(filter, [&](const StoredReport& report) {
          ++exported[LocalDayOfMs(*filter.zone, report.receivedAtMs)];
          return true;
        });
        EXPECT_EQ(exported, expected);
      }
    }
    // One local day alone: only hours at its two edges, no whole UTC day inside.
    ReportFilter day;
    day.zone = TimeZone::Open(row.zone);
    day.product = row.zone;
    day.sinceDay = day.untilDay = first + 1;
    EXPECT_EQ(reader->Totals(day).total, row.hours[1]);
    // Without a period: every report of the product (its rows' weeks), the chart bounded by the
    // hours that have reports.
    std::int64_t weeks = 0;
    for (const auto& other : rows) weeks += std::string(other.zone) == row.zone;
    ReportFilter everyDay;
    everyDay.zone = day.zone;
    everyDay.product = row.zone;
    const CountTotals totals = reader->Totals(everyDay);
    EXPECT_EQ(totals.total, weeks * 7 * 24);
    std::int64_t charted = 0;
    for (const DayTotal& counted : totals.days) charted += counted.count;
    EXPECT_EQ(charted, weeks * 7 * 24);
    // Seven UTC days a week, cut across by the zone's days.
    EXPECT_EQ(totals.days.size(), static_cast<std::size_t>(weeks * 8));
  }
}

// The counts export in a zone (and in UTC) is the reports counted one by one on their local days
// (the day of their UTC hour, LocalDayOfHour), row for row and in the same order, for zones west
// and east of UTC, with daylight saving, with part-hour offsets and with offsets beyond 12 hours,
// by day and by week, split every way or not at all, over a period and without one.
TEST_P(ZonedCountsTest, TheCountsExportIsTheReportsCountedOnTheirLocalDays) {
  if (IsSkipped()) return;
  const std::int64_t first = *ParseUtcDay("2026-03-02");  // a Monday; Europe's clocks change on
                                                          // the 29th, America's on the 8th
  const char* products[] = {"Alpha", "Beta"};
  const char* reasons[] = {"Unstable", "Too expensive", "Other: slow"};
  const char* systems[] = {"Windows XP", "Windows 7"};
  std::vector<IngestReport> reports;
  // About 1,900 reports over five weeks, at times that fall in every hour of the day.
  for (std::int64_t i = 0; i < 1900; ++i) {
    const std::int64_t at = first * testing::MsPerDay + i * 1'594'321 + (i * i * 7919) % 3'600'000;
    IngestReport report =
        MakeReport(products[i % 2], reasons[(i / 2) % 3], systems[(i / 6) % 2], at);
    reports.push_back(i % 5 == 0 ? testing::WithVersion(std::move(report), "2.1") : report);
  }
  auto store = OpenReportStore(database_, backend_->Options());
  store->StoreBatch(reports);
  auto reader = OpenReportReader(database_);
  // UTC too: its rows are the daily counts grouped in the database, a week at a time.
  const char* zones[] = {"UTC",
                         "America/Los_Angeles",
                         "Europe/Berlin",
                         "Asia/Kolkata",
                         "Asia/Kathmandu",
                         "Pacific/Kiritimati",
                         "Pacific/Pago_Pago"};
  const CountDimensions groups[] = {
      {true, true, true, true}, {false, false, false, false}, {false, true, true, false}};
  for (const char* name : zones) {
    const auto zone = TimeZone::Open(name);
    ASSERT_TRUE(zone) << name;
    for (const bool period : {true, false}) {
      ReportFilter filter;
      filter.zone = zone;
      if (period) {
        filter.sinceDay = first + 3;
        filter.untilDay = first + 30;
      }
      for (const CountStep step : {CountStep::Day, CountStep::Week}) {
        for (const CountDimensions& group : groups) {
          SCOPED_TRACE(std::string(name) + (period ? ", a period" : ", every day") +
                       (step == CountStep::Day ? ", by day" : ", by week") +
                       (group.product  ? ", split four ways"
                        : group.reason ? ", by reason and OS"
                                       : ", days alone"));
          std::map<std::tuple<std::int64_t, std::string, std::string, int, std::string>,
                   std::int64_t>
              expected;
          for (const IngestReport& report : reports) {
            const std::int64_t day = LocalDayOfHour(*zone, HourOfMs(report.receivedAtMs));
            if (period && (day < *filter.sinceDay || day > *filter.untilDay)) continue;
            ++expected[{step == CountStep::Day ? day : WeekStart(day),
                        group.product ? report.product : "", group.version ? report.version : "",
                        group.reason ? static_cast<int>(*report.reason) : 0,
                        group.os ? report.os : ""}];
          }
          std::vector<CountRow> rows;
          for (const auto& [key, count] : expected) {
            rows.push_back({std::get<0>(key), std::get<1>(key), std::get<3>(key), std::get<4>(key),
                            count, std::get<2>(key)});
          }
          CountRowsQuery query;
          query.step = step;
          query.group = group;
          EXPECT_EQ(testing::AllCountRows(*reader, filter, query), rows);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ZonedCountsTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& row) { return row.param; });

}  // namespace
}  // namespace stats
