#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ReportReader.h"
#include "ReportStore.h"
#include "StoreTestSupport.h"

namespace stats {
namespace {

using testing::MakeReport;
using testing::MsPerDay;

constexpr std::int64_t Day0 = 20000;  // 2024-10-04

// The same reports on each backend: two products over four days, every kind of reason.
std::vector<IngestReport> SampleReports() {
  struct Row {
    const char* product;
    const char* reason;
    const char* os;
    std::int64_t day;
  };
  const Row rows[] = {
      {"Alpha", "Unstable", "Windows XP", 0},
      {"Alpha", "Unstable", "Windows XP", 0},
      {"Alpha", "Too expensive", "Windows 98", 1},
      {"Alpha", "Other: too slow", "Windows XP", 1},
      {"Alpha", "Other: too slow", "Windows XP", 1},
      {"Alpha", "Other: 100% _odd_ \\ text", "Windows 2000", 2},
      {"Alpha", "Something else", "Windows XP", 3},
      {"Beta", "Unstable", "Windows ME", 0},
      {"Beta", "Other: Too Slow as well", "Windows ME", 3},
  };
  std::vector<IngestReport> reports;
  std::int64_t second = 0;
  for (const Row& row : rows) {
    reports.push_back(
        MakeReport(row.product, row.reason, row.os, (Day0 + row.day) * MsPerDay + 1000 * ++second));
  }
  return reports;
}

// The counts of `filter` agree with its reports as the export gives them, one by one.
void ExpectCountsMatchReports(ReportReader& reader, const ReportFilter& filter) {
  std::int64_t exported = 0;
  std::map<int, std::int64_t> byReason;
  std::map<std::int64_t, std::int64_t> byDay;
  std::map<std::string, std::int64_t> byOs;
  reader.ForEachReport(filter, [&](const StoredReport& report) {
    ++exported;
    ++byReason[report.reason.value_or(UnknownReason)];
    ++byDay[report.day];
    ++byOs[report.os];
    return true;
  });
  EXPECT_EQ(reader.CountReports(filter), exported);
  const CountTotals totals = reader.Totals(filter);
  EXPECT_EQ(totals.total, exported);
  std::map<int, std::int64_t> reasons;
  for (const ReasonTotal& count : totals.reasons) reasons[count.reason] = count.count;
  EXPECT_EQ(reasons, byReason);
  std::map<std::int64_t, std::int64_t> days;
  for (const DayTotal& count : totals.days) days[count.day] = count.count;
  EXPECT_EQ(days, byDay);
  std::map<std::string, std::int64_t> oses;
  for (const OsTotal& count : totals.systems) oses[count.os] = count.count;
  EXPECT_EQ(oses, byOs);
  for (std::size_t i = 1; i < totals.systems.size(); ++i) {
    EXPECT_GE(totals.systems[i - 1].count, totals.systems[i].count);
  }
  std::int64_t crossTotal = 0;
  for (const ReasonOsTotal& count : totals.reasonBySystem) crossTotal += count.count;
  EXPECT_EQ(crossTotal, exported);
}

class ReportReaderTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    backend_ = testing::MakeBackend(GetParam());
    if (!backend_) GTEST_SKIP() << "STATS_TEST_POSTGRESQL is not set";
    database_ =
        backend_->CreateDatabase(::testing::UnitTest::GetInstance()->current_test_info()->name());
    store_ = OpenReportStore(database_, backend_->Options());
    // Two batches, so that counts are added up across transactions.
    std::vector<IngestReport> all = SampleReports();
    store_->StoreBatch(std::vector<IngestReport>(all.begin(), all.begin() + 4));
    store_->StoreBatch(std::vector<IngestReport>(all.begin() + 4, all.end()));
    reader_ = OpenReportReader(database_);
  }

  std::unique_ptr<testing::TestBackend> backend_;
  std::string database_;
  std::unique_ptr<ReportStore> store_;
  std::unique_ptr<ReportReader> reader_;
};

TEST_P(ReportReaderTest, CountsMatchTheReportsForEachFilter) {
  struct Case {
    const char* name;
    ReportFilter filter;
  };
  const Case cases[] = {
      {"everything", {}},
      {"one product", {"Alpha", {}, {}, {}, {}}},
      {"a period", {{}, Day0 + 1, Day0 + 2, {}, {}}},
      {"an OS", {{}, {}, {}, "Windows XP", {}}},
      {"a reason", {{}, {}, {}, {}, 0}},
      {"the unknown reason", {{}, {}, {}, {}, UnknownReason}},
      {"all at once", {"Alpha", Day0, Day0 + 1, "Windows XP", 6}},
      {"nothing matches", {"Gamma", {}, {}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectCountsMatchReports(*reader_, c.filter);
  }
}

TEST_P(ReportReaderTest, ExportGivesEachReportOnceInDayAndIdOrder) {
  std::vector<StoredReport> reports;
  reader_->ForEachReport({}, [&](const StoredReport& report) {
    reports.push_back(report);
    return true;
  });
  ASSERT_EQ(reports.size(), SampleReports().size());
  for (std::size_t i = 1; i < reports.size(); ++i) {
    EXPECT_LT(std::make_pair(reports[i - 1].day, reports[i - 1].id),
              std::make_pair(reports[i].day, reports[i].id));
  }
  const StoredReport& other = reports[4];  // day 0 holds three reports
  EXPECT_EQ(other.product, "Alpha");
  EXPECT_EQ(other.reason, 6);
  EXPECT_EQ(other.reasonText, "Other: too slow");
  EXPECT_EQ(other.typedText, "too slow");
  EXPECT_EQ(other.day, Day0 + 1);
  EXPECT_EQ(other.receivedAtMs, (Day0 + 1) * MsPerDay + 4000);
  const StoredReport& unknown = reports[reports.size() - 2];
  EXPECT_EQ(unknown.reasonText, "Something else");
  EXPECT_FALSE(unknown.reason.has_value());
  EXPECT_FALSE(unknown.typedText.has_value());
}

// An export of more reports than one chunk holds: each report once, in order, also those stored
// while it reads; and between chunks it holds no snapshot, so that on SQLite a truncating
// checkpoint completes while the export is half read.
TEST_P(ReportReaderTest, ExportReadsInChunksThatPinNoSnapshot) {
  std::vector<IngestReport> batch;
  for (int i = 0; i < 1200; ++i) {
    // Days out of the order of the ids, so that the chunks continue on (day, id), not on ids.
    const std::int64_t day = Day0 + (i * 7) % 10;
    batch.push_back(
        MakeReport(i % 3 ? "Alpha" : "Beta", "Unstable", "Windows XP", day * MsPerDay + 60000 + i));
  }
  store_->StoreBatch(batch);
  ReportFilter alpha;
  alpha.product = "Alpha";
  const std::int64_t before = reader_->CountReports(alpha);

  const std::unique_ptr<ReportCursor> cursor = reader_->OpenReports(alpha);
  std::vector<StoredReport> read;
  StoredReport report;
  for (int i = 0; i < 600 && cursor->Next(report); ++i) read.push_back(report);
  ASSERT_EQ(read.size(), 600u);
  if (GetParam() == "sqlite") {
    // busy = 0: the checkpoint did not have to wait for a reader (the writer's busy timeout is
    // short in the tests, and a pinned snapshot would make it give up with busy = 1).
    EXPECT_EQ(backend_->Query("PRAGMA wal_checkpoint(TRUNCATE)").at(0).at(0), "0");
  }
  std::vector<IngestReport> later;
  for (int i = 0; i < 5; ++i) {
    later.push_back(
        MakeReport("Alpha", "Unstable", "Windows XP", (Day0 + 9) * MsPerDay + 80000000 + i));
  }
  store_->StoreBatch(later);
  while (cursor->Next(report)) read.push_back(report);

  EXPECT_EQ(static_cast<std::int64_t>(read.size()), before + 5);
  std::set<std::int64_t> ids;
  for (std::size_t i = 0; i < read.size(); ++i) {
    ids.insert(read[i].id);
    EXPECT_EQ(read[i].product, "Alpha");
    if (i > 0) {
      EXPECT_LT(std::make_pair(read[i - 1].day, read[i - 1].id),
                std::make_pair(read[i].day, read[i].id));
    }
  }
  EXPECT_EQ(ids.size(), read.size()) << "a report read twice";
}

TEST_P(ReportReaderTest, StoppingTheCallbackEndsTheExport) {
  int seen = 0;
  reader_->ForEachReport({}, [&](const StoredReport&) { return ++seen < 2; });
  EXPECT_EQ(seen, 2);
  // The reader is usable again after a stream ended early.
  EXPECT_EQ(reader_->CountReports({}), 9);
}

TEST_P(ReportReaderTest, CountsOverCalendarMonthsMatchTheReportsAfterDeletions) {
  // Every third day from late January to early April 2026, so that periods take whole months
  // from the monthly counts and the days around them from the daily counts.
  constexpr std::int64_t Jan28 = 20481, Feb1 = 20485, Mar1 = 20513, Apr1 = 20544;
  const char* const reasons[] = {"Unstable", "Too expensive", "Other: slow", "Something else"};
  const char* const systems[] = {"Windows XP", "Windows 98", "Windows 7"};
  std::vector<IngestReport> reports;
  int n = 0;
  for (std::int64_t day = Jan28; day <= Apr1 + 3; day += 3, ++n) {
    for (int i = 0; i <= n % 3; ++i) {
      reports.push_back(MakeReport(n % 2 ? "Alpha" : "Beta", reasons[(n + i) % 4],
                                   systems[(n * 2 + i) % 3], day * MsPerDay + 1000 * i));
    }
  }
  store_->StoreBatch(std::vector<IngestReport>(reports.begin(), reports.begin() + 20));
  store_->StoreBatch(std::vector<IngestReport>(reports.begin() + 20, reports.end()));
  struct Case {
    const char* name;
    ReportFilter filter;
  };
  const Case cases[] = {
      {"whole months", {"Alpha", Feb1, Apr1 - 1, {}, {}}},
      {"cut inside months", {"Alpha", Jan28 + 1, Mar1 + 4, {}, {}}},
      {"inside one month", {"Beta", Feb1 + 2, Feb1 + 20, {}, {}}},
      {"from a day on", {"Beta", Feb1 + 5, {}, {}, {}}},
      {"until a day", {{}, {}, Mar1 + 7, {}, {}}},
      {"all products, cut", {{}, Jan28, Apr1 + 1, {}, {}}},
      {"an OS, cut", {"Alpha", Jan28, Apr1 + 1, "Windows 98", {}}},
      {"a reason, whole months", {{}, Feb1, Apr1 - 1, {}, 4}},
      {"all time", {}},
  };
  const auto checkAll = [&](const char* stage) {
    SCOPED_TRACE(stage);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ExpectCountsMatchReports(*reader_, c.filter);
    }
  };
  checkAll("stored");
  store_->DeleteBefore(Feb1 + 10);
  checkAll("after retention inside February");
  store_->PurgeProduct("Alpha", Mar1 + 4);
  checkAll("after a purge up to a day in March");
  store_->PurgeProduct("Beta", std::nullopt);
  checkAll("after a purge of a whole product");
  EXPECT_EQ(reader_->Products(), std::vector<std::string>{"Alpha"});
}

TEST_P(ReportReaderTest, ProductTotalsCompareWithThePeriodBefore) {
  const auto totals = reader_->ProductTotals({"Beta", Day0 + 2, Day0 + 3, {}, {}});
  ASSERT_EQ(totals.size(), 2u);  // the product filter does not narrow the list of products
  EXPECT_EQ(totals[0].product, "Alpha");
  EXPECT_EQ(totals[0].total, 2);
  EXPECT_EQ(totals[0].previousTotal, 5);
  EXPECT_EQ(totals[1].product, "Beta");
  EXPECT_EQ(totals[1].total, 1);
  EXPECT_EQ(totals[1].previousTotal, 1);
  const auto allTime = reader_->ProductTotals({});
  ASSERT_EQ(allTime.size(), 2u);
  EXPECT_EQ(allTime[0].total, 7);
  EXPECT_FALSE(allTime[0].previousTotal.has_value());
}

TEST_P(ReportReaderTest, TypedTextsNewestFirstGroupedAndSearched) {
  struct Case {
    const char* name;
    ReportFilter filter;
    std::string search;
    std::vector<std::pair<std::string, std::int64_t>> expected;  // text and count, in order
  };
  const Case cases[] = {
      {"all", {}, "", {{"Too Slow as well", 1}, {"100% _odd_ \\ text", 1}, {"too slow", 2}}},
      {"search ignores case", {}, "SLOW", {{"Too Slow as well", 1}, {"too slow", 2}}},
      {"percent is no wildcard", {}, "0%", {{"100% _odd_ \\ text", 1}}},
      {"underscore is no wildcard", {}, "o_s", {}},
      {"backslash", {}, "\\", {{"100% _odd_ \\ text", 1}}},
      {"one product", {"Alpha", {}, {}, {}, {}}, "", {{"100% _odd_ \\ text", 1}, {"too slow", 2}}},
      {"a reason without texts", {{}, {}, {}, {}, 0}, "", {}},
      {"the reason with texts", {{}, {}, {}, {}, 6}, "well", {{"Too Slow as well", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypedTextQuery query;
    query.search = c.search;
    std::vector<std::pair<std::string, std::int64_t>> got;
    for (const TypedText& text : reader_->TypedTexts(c.filter, query).rows) {
      got.emplace_back(text.text, text.count);
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST_P(ReportReaderTest, TypedTextPagesFollowEachOtherWithoutGapsOrRepeats) {
  std::vector<IngestReport> more;
  for (int i = 0; i < 23; ++i) {
    more.push_back(MakeReport("Gamma", "Other: text " + std::to_string(i), "Windows XP",
                              (Day0 + i % 5) * MsPerDay + i));
  }
  store_->StoreBatch(more);
  TypedTextQuery query;
  query.limit = 4;
  std::vector<std::string> texts;
  std::vector<std::pair<std::int64_t, std::int64_t>> keys;
  for (int pages = 0; pages < 10; ++pages) {
    const TypedTextPage page = reader_->TypedTexts({"Gamma", {}, {}, {}, {}}, query);
    for (const TypedText& text : page.rows) {
      texts.push_back(text.text);
      keys.emplace_back(text.day, text.lastId);
    }
    if (!page.next) break;
    query.after = page.next;
  }
  EXPECT_EQ(texts.size(), 23u);
  EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), 23u);
  for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_GT(keys[i - 1], keys[i]);
}

TEST_P(ReportReaderTest, ChoicesListEveryProductAndTheSystemsOfTheProductAndPeriod) {
  EXPECT_EQ(reader_->Products(), (std::vector<std::string>{"Alpha", "Beta"}));
  const struct {
    const char* name;
    ReportFilter filter;
    std::vector<std::string> systems;
  } cases[] = {
      {"everything", {}, {"Windows 2000", "Windows 98", "Windows ME", "Windows XP"}},
      {"one product, whatever the OS", {"Beta", {}, {}, "Windows XP", 0}, {"Windows ME"}},
      {"a period", {"Alpha", Day0 + 2, Day0 + 3, {}, {}}, {"Windows 2000", "Windows XP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reader_->Totals(c.filter).systemChoices, c.systems);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportReaderTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           return row.param;
                         });

}  // namespace
}  // namespace stats
