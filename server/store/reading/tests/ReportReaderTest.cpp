/*
 * Checks what ReportReader gives back for reports written through ReportStore: counts, exports,
 * product totals, systems, typed texts and versions, on SQLite and on PostgreSQL. The fixture
 * stores nine sample reports, and many tests add their own, mostly under other product names so
 * that the samples do not mix in. ExpectCountsMatchReports ties the reader's answers together: it
 * streams the reports of a filter, counts them one by one and holds the totals and the aggregated
 * rows against that. Other tests compare with fixed numbers worked out from their tables.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "AllCountRows.h"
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
    // Days after Day0.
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
    // The counter runs on over the rows, so each report has its own time: the fourth row is
    // received 4000 ms into its day, which the export test relies on.
    reports.push_back(
        MakeReport(row.product, row.reason, row.os, (Day0 + row.day) * MsPerDay + 1000 * ++second));
  }
  return reports;
}

// The counts of `filter` agree with its reports as the export gives them, one by one.
void ExpectCountsMatchReports(ReportReader& reader, const ReportFilter& filter) {
  // The expected side comes from the export and not from fixed numbers, so the same check serves
  // any filter and can be repeated after deletions. A filter that matches nothing passes with zero
  // and empty maps.
  std::int64_t exported = 0;
  std::map<int, std::int64_t> byReason;
  std::map<std::int64_t, std::int64_t> byDay;
  std::map<std::string, std::int64_t> byOs;
  std::map<std::tuple<std::int64_t, std::string, std::string, int, std::string>, std::int64_t>
      byAll;
  reader.ForEachReport(filter, [&](const StoredReport& report) {
    ++exported;
    ++byAll[{report.day, report.product, report.version, report.reason.value_or(UnknownReason),
             report.os}];
    ++byReason[report.reason.value_or(UnknownReason)];
    ++byDay[report.day];
    ++byOs[report.os];
    // True asks for the next report; false would end the stream and leave the counts short.
    return true;
  });
  EXPECT_EQ(reader.CountReports(filter), exported);
  const CountTotals totals = reader.Totals(filter);
  EXPECT_EQ(totals.total, exported);
  // Maps are equal only if they hold the same keys, so Totals has to leave out reasons, days and
  // systems that have no reports: an entry with a count of zero would fail here.
  std::map<int, std::int64_t> reasons;
  for (const ReasonTotal& count : totals.reasons) reasons[count.reason] = count.count;
  EXPECT_EQ(reasons, byReason);
  std::map<std::int64_t, std::int64_t> days;
  for (const DayTotal& count : totals.days) days[count.day] = count.count;
  EXPECT_EQ(days, byDay);
  std::map<std::string, std::int64_t> oses;
  for (const OsTotal& count : totals.systems) oses[count.os] = count.count;
  EXPECT_EQ(oses, byOs);
  // Most reported first; equal counts may stand in either order here.
  for (std::size_t i = 1; i < totals.systems.size(); ++i) {
    EXPECT_GE(totals.systems[i - 1].count, totals.systems[i].count);
  }
  // Each report has one reason and one system, so the cells of the cross table add up to the
  // number of reports.
  std::int64_t crossTotal = 0;
  for (const ReasonOsTotal& count : totals.reasonBySystem) crossTotal += count.count;
  EXPECT_EQ(crossTotal, exported);
  // The aggregated export's rows, split every way, are the reports counted one by one, each
  // once, oldest day first, though read a week at a time (the reports span two weeks).
  std::map<std::tuple<std::int64_t, std::string, std::string, int, std::string>, std::int64_t> rows;
  const std::vector<CountRow> exportedRows = testing::AllCountRows(reader, filter, {});
  for (const CountRow& row : exportedRows) {
    rows[{row.firstDay, row.product, row.version, row.reason, row.os}] = row.count;
  }
  EXPECT_EQ(rows, byAll);
  // The map hides a key that is given twice with the same count; the number of rows shows it.
  EXPECT_EQ(exportedRows.size(), byAll.size());  // each once
  for (std::size_t i = 1; i < exportedRows.size(); ++i) {
    EXPECT_LE(exportedRows[i - 1].firstDay, exportedRows[i].firstDay);
  }
  // By week: the same counts added up by the Monday of each day.
  std::map<std::int64_t, std::int64_t> weeks, exportedWeeks;
  for (const auto& [key, count] : byAll) weeks[WeekStart(std::get<0>(key))] += count;
  CountRowsQuery byWeek;
  byWeek.step = CountStep::Week;
  // No split by product, version, reason or system, so the rows differ by week alone.
  byWeek.group = {false, false, false, false};
  for (const CountRow& row : testing::AllCountRows(reader, filter, byWeek)) {
    // Added up rather than assigned, so this checks the sum of each week and not how many rows
    // carry it.
    exportedWeeks[row.firstDay] += row.count;
  }
  EXPECT_EQ(exportedWeeks, weeks);
}

// Opens a store and a reader on the same database and fills it with the samples. Tests write more
// through store_ and read it back through reader_, so what the store has written must be visible
// to a reader that is already open.
class ReportReaderTest : public testing::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A skip in the base SetUp leaves only that function, so this one has to stop by itself before
    // it opens anything.
    if (IsSkipped()) return;
    store_ = OpenReportStore(database_, backend_->Options());
    // Two batches, so that counts are added up across transactions.
    std::vector<IngestReport> all = SampleReports();
    // The cut falls between the two equal "Other: too slow" reports, so their count of 2 has to be
    // built from one report in each batch.
    store_->StoreBatch(std::vector<IngestReport>(all.begin(), all.begin() + 4));
    store_->StoreBatch(std::vector<IngestReport>(all.begin() + 4, all.end()));
    reader_ = OpenReportReader(database_);
  }

  // Members are destroyed in reverse order, so the reader goes before the store.
  std::unique_ptr<ReportStore> store_;
  std::unique_ptr<ReportReader> reader_;
};

TEST_P(ReportReaderTest, CountsMatchTheReportsForEachFilter) {
  struct Case {
    const char* name;
    // Filled by position: product, first day, last day, OS, reason code, version. Both days are
    // included, and {} leaves a field open.
    ReportFilter filter;
  };
  // The reason codes used in these tables are 0 for "Unstable", 4 for "Too expensive" and 6 for
  // "Other". A reason that is not recognised is chosen by UnknownReason.
  const Case cases[] = {
      {"everything", {}},
      {"one product", {"Alpha", {}, {}, {}, {}, {}}},
      {"a period", {{}, Day0 + 1, Day0 + 2, {}, {}, {}}},
      {"an OS", {{}, {}, {}, "Windows XP", {}, {}}},
      {"a reason", {{}, {}, {}, {}, 0, {}}},
      {"the unknown reason", {{}, {}, {}, {}, UnknownReason, {}}},
      {"all at once", {"Alpha", Day0, Day0 + 1, "Windows XP", 6, {}}},
      {"nothing matches", {"Gamma", {}, {}, {}, {}, {}}},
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
  // Fatal on a wrong size, since fixed positions are read below.
  ASSERT_EQ(reports.size(), SampleReports().size());
  for (std::size_t i = 1; i < reports.size(); ++i) {
    // Strictly less, so this shows the order and also that no report comes twice.
    EXPECT_LT(std::make_pair(reports[i - 1].day, reports[i - 1].id),
              std::make_pair(reports[i].day, reports[i].id));
  }
  // Positions 0 to 2 are day 0, with Beta's report among them; position 3 is "Too expensive" and
  // position 4 the first of the two "too slow".
  const StoredReport& other = reports[4];  // day 0 holds three reports
  EXPECT_EQ(other.product, "Alpha");
  EXPECT_EQ(other.reason, 6);
  EXPECT_EQ(other.reasonText, "Other: too slow");
  EXPECT_EQ(other.typedText, "too slow");
  EXPECT_EQ(other.day, Day0 + 1);
  EXPECT_EQ(other.receivedAtMs, (Day0 + 1) * MsPerDay + 4000);
  // The last day holds two reports, "Something else" and then Beta's, which was stored later and
  // has the higher id.
  const StoredReport& unknown = reports[reports.size() - 2];
  EXPECT_EQ(unknown.reasonText, "Something else");
  // An unrecognised reason keeps its text but gets neither a code nor a typed text.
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
  // 800 of the 1200 are Alpha's, and with the seven samples this is 807, so the 600 read first
  // leave the export well short of its end.
  const std::int64_t before = reader_->CountReports(alpha);

  const std::unique_ptr<ReportCursor> cursor = reader_->OpenReports(alpha);
  std::vector<StoredReport> read;
  StoredReport report;
  // The limit is tested before Next is called; the other way round, a 601st report would be taken
  // from the cursor and lost.
  for (int i = 0; i < 600 && cursor->Next(report); ++i) read.push_back(report);
  ASSERT_EQ(read.size(), 600u);
  // The checkpoint is an SQLite statement, so PostgreSQL goes through the rest of the test without
  // it.
  if (GetParam() == "sqlite") {
    // busy = 0: the checkpoint did not have to wait for a reader (the writer's busy timeout is
    // short in the tests, and a pinned snapshot would make it give up with busy = 1).
    EXPECT_EQ(backend_->Query("PRAGMA wal_checkpoint(TRUNCATE)").at(0).at(0), "0");
  }
  std::vector<IngestReport> later;
  for (int i = 0; i < 5; ++i) {
    // On the last day in use and with the highest ids, so in (day, id) order these lie ahead of
    // the cursor. On a day already passed they would not be met, and the sum below would not hold.
    later.push_back(
        MakeReport("Alpha", "Unstable", "Windows XP", (Day0 + 9) * MsPerDay + 80000000 + i));
  }
  store_->StoreBatch(later);
  while (cursor->Next(report)) read.push_back(report);

  // 807 reports from before and the five stored halfway make 812.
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
  // The first call returns true as 1 < 2, the second false. A third call would raise seen to 3.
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
  // 23 days, with n counting them: the product changes from day to day, and a day holds one, two
  // or three reports.
  for (std::int64_t day = Jan28; day <= Apr1 + 3; day += 3, ++n) {
    for (int i = 0; i <= n % 3; ++i) {
      // Reasons and systems step with different lengths, 4 and 3, so that they meet in changing
      // pairs.
      reports.push_back(MakeReport(n % 2 ? "Alpha" : "Beta", reasons[(n + i) % 4],
                                   systems[(n * 2 + i) % 3], day * MsPerDay + 1000 * i));
    }
  }
  // The first nine days hold 18 reports and the tenth one more, so the 20th is the first of two on
  // 27 February. Both batches thus add to the same day and the same month.
  store_->StoreBatch(std::vector<IngestReport>(reports.begin(), reports.begin() + 20));
  store_->StoreBatch(std::vector<IngestReport>(reports.begin() + 20, reports.end()));
  struct Case {
    const char* name;
    ReportFilter filter;
  };
  const Case cases[] = {
      {"whole months", {"Alpha", Feb1, Apr1 - 1, {}, {}, {}}},
      {"cut inside months", {"Alpha", Jan28 + 1, Mar1 + 4, {}, {}, {}}},
      {"inside one month", {"Beta", Feb1 + 2, Feb1 + 20, {}, {}, {}}},
      {"from a day on", {"Beta", Feb1 + 5, {}, {}, {}, {}}},
      {"until a day", {{}, {}, Mar1 + 7, {}, {}, {}}},
      {"all products, cut", {{}, Jan28, Apr1 + 1, {}, {}, {}}},
      {"an OS, cut", {"Alpha", Jan28, Apr1 + 1, "Windows 98", {}, {}}},
      {"a reason, whole months", {{}, Feb1, Apr1 - 1, {}, 4, {}}},
      {"all time", {}},
  };
  // Runs the whole table again after each change. The expected numbers are counted anew from the
  // reports that are left, so none have to be written down for the stages.
  const auto checkAll = [&](const char* stage) {
    SCOPED_TRACE(stage);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ExpectCountsMatchReports(*reader_, c.filter);
    }
  };
  checkAll("stored");
  // Takes January whole but only the first ten days of February, so the monthly count of February
  // has to shrink to what remains instead of being kept or dropped.
  store_->DeleteBefore(Feb1 + 10);
  checkAll("after retention inside February");
  // Ends on 5 March, again inside a month, and for one product, so Beta's counts of the same days
  // must stay as they are.
  store_->PurgeProduct("Alpha", Mar1 + 4);
  checkAll("after a purge up to a day in March");
  // Without a day the purge takes the product's reports of all days, the samples included.
  store_->PurgeProduct("Beta", std::nullopt);
  checkAll("after a purge of a whole product");
  // Beta is gone from the list of products too; Alpha stays through its reports after 5 March.
  EXPECT_EQ(reader_->Products(), std::vector<std::string>{"Alpha"});
}

TEST_P(ReportReaderTest, ProductTotalsCompareWithThePeriodBefore) {
  // Two days are compared with the two before them. Alpha has one report on each of the last two
  // days, and two and three on the days Day0 and Day0 + 1, hence 2 against 5.
  const auto totals = reader_->ProductTotals({"Beta", Day0 + 2, Day0 + 3, {}, {}, {}}, {}).rows;
  ASSERT_EQ(totals.size(), 2u);  // the product filter does not narrow the list of products
  EXPECT_EQ(totals[0].product, "Alpha");
  EXPECT_EQ(totals[0].total, 2);
  EXPECT_EQ(totals[0].previousTotal, 5);
  EXPECT_EQ(totals[1].product, "Beta");
  EXPECT_EQ(totals[1].total, 1);
  EXPECT_EQ(totals[1].previousTotal, 1);
  const auto allTime = reader_->ProductTotals({}, {}).rows;
  ASSERT_EQ(allTime.size(), 2u);
  EXPECT_EQ(allTime[0].total, 7);
  // A period without a start has nothing before it, so there is no previous total rather than a
  // zero.
  EXPECT_FALSE(allTime[0].previousTotal.has_value());
}

TEST_P(ReportReaderTest, ProductTotalsAreCutToTheMostReportedAndFoundBySearch) {
  // Products P00..P11 with 1..12 reports over two days, so that the order is by count, and a
  // limit of 5 shows the five with the most.
  std::vector<IngestReport> more;
  // Product p gets p + 1 reports. The odd i are "Unstable", so P11 has six of them, P10 and P09
  // five each, and P00 none.
  for (int p = 0; p < 12; ++p) {
    const std::string product = (p < 10 ? "P0" : "P") + std::to_string(p);
    for (int i = 0; i <= p; ++i) {
      more.push_back(MakeReport(product, i % 2 ? "Unstable" : "Other: x", "Windows XP",
                                (Day0 + 10 + i % 2) * MsPerDay + p * 100 + i));
    }
  }
  store_->StoreBatch(more);
  const struct {
    const char* name;
    ReportFilter filter;
    std::string search;
    int limit;
    std::vector<std::pair<std::string, std::int64_t>> rows;
    // How many products were found before the limit cut the rows. The search "0" finds P00 to P09
    // and P10, so 11 match though three are shown. For reason 0 it is 11 as well, without P00, and
    // the tie of P09 and P10 goes to P09. Over all time Alpha joins the twelve through its Windows
    // XP reports.
    std::int64_t matching;
  } cases[] = {
      {"the most reported",
       {{}, Day0 + 10, Day0 + 11, {}, {}, {}},
       "",
       5,
       {{"P11", 12}, {"P10", 11}, {"P09", 10}, {"P08", 9}, {"P07", 8}},
       12},
      {"a search", {{}, Day0 + 10, Day0 + 11, {}, {}, {}}, "p1", 5, {{"P11", 12}, {"P10", 11}}, 2},
      {"a search and a limit",
       {{}, Day0 + 10, Day0 + 11, {}, {}, {}},
       "0",
       3,
       {{"P10", 11}, {"P09", 10}, {"P08", 9}},
       11},
      {"a reason, ties by code",
       {{}, Day0 + 10, Day0 + 11, {}, 0, {}},
       "",
       2,
       {{"P11", 6}, {"P09", 5}},
       11},
      {"all time, an OS",
       {{}, {}, {}, "Windows XP", {}, {}},
       "",
       3,
       {{"P11", 12}, {"P10", 11}, {"P09", 10}},
       13},
      {"nothing found", {}, "zz", 5, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProductQuery query;
    query.search = c.search;
    query.limit = c.limit;
    // The limit acts on the rows alone; matching must not change with it.
    const ProductPage page = reader_->ProductTotals(c.filter, query);
    std::vector<std::pair<std::string, std::int64_t>> rows;
    for (const ProductTotal& total : page.rows) rows.emplace_back(total.product, total.total);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(page.matching, c.matching);
  }
}

TEST_P(ReportReaderTest, SystemsOutsideTheProgramsNamesAreOneEntry) {
  // Over a month boundary, so that both the daily and the monthly counts hold made-up values.
  const std::int64_t Jan31 = 20484, Feb1 = 20485, Mar3 = 20515;  // 2026
  std::vector<IngestReport> more;
  // Four reports carry three made-up names. "Unknown" is not made up in this sense and keeps an
  // entry of its own.
  const struct {
    const char* os;
    const char* reason;
    std::int64_t day;
  } rows[] = {
      {"Made up 1", "Unstable", Jan31}, {"Made up 1", "Unstable", Feb1},
      {"Made up 2", "Unstable", Feb1},  {"Made up 3", "Too expensive", Mar3},
      {"Windows 7", "Unstable", Feb1},  {"Unknown", "Unstable", Mar3},
  };
  int second = 0;
  for (const auto& row : rows) {
    more.push_back(MakeReport("Delta", row.reason, row.os, row.day * MsPerDay + 1000 * ++second));
  }
  store_->StoreBatch(more);
  const struct {
    const char* name;
    ReportFilter filter;
    // Name, count, and whether this is the entry that gathers the made-up values. That entry has
    // an empty name and comes last even with the highest count, as 4 after 1 and 1.
    std::vector<std::tuple<std::string, std::int64_t, bool>> systems;
    // Counts the different names gathered, not their reports: for reason 0 it is two names with
    // three reports.
    std::int64_t otherSystems;
    // In order of name and not narrowed by the reason. Made-up names are left out, except one that
    // is chosen and has reports here, so that the choice in force can be shown.
    std::vector<std::string> choices;
  } cases[] = {
      {"the whole period",
       {"Delta", Jan31, Mar3, {}, {}, {}},
       {{"Unknown", 1, false}, {"Windows 7", 1, false}, {"", 4, true}},
       3,
       {"Unknown", "Windows 7"}},
      {"a reason",
       {"Delta", Jan31, Mar3, {}, 0, {}},
       {{"Unknown", 1, false}, {"Windows 7", 1, false}, {"", 3, true}},
       2,
       {"Unknown", "Windows 7"}},
      {"a made-up value chosen is counted by its name",
       {"Delta", Jan31, Mar3, "Made up 1", {}, {}},
       {{"Made up 1", 2, false}},
       0,
       {"Made up 1", "Unknown", "Windows 7"}},
      {"no made-up values",
       {"Alpha", {}, {}, {}, {}, {}},
       {{"Windows XP", 5, false}, {"Windows 2000", 1, false}, {"Windows 98", 1, false}},
       0,
       {"Windows 2000", "Windows 98", "Windows XP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CountTotals totals = reader_->Totals(c.filter);
    std::vector<std::tuple<std::string, std::int64_t, bool>> systems;
    for (const OsTotal& os : totals.systems) systems.emplace_back(os.os, os.count, os.other);
    EXPECT_EQ(systems, c.systems);
    EXPECT_EQ(totals.otherSystems, c.otherSystems);
    EXPECT_EQ(totals.systemChoices, c.choices);
    // The cross table has to gather the same reports as the list of systems, so its other cells
    // add up to the last entry if that is the gathered one, and to zero if not.
    std::int64_t crossOther = 0, crossTotal = 0;
    for (const ReasonOsTotal& cell : totals.reasonBySystem) {
      crossTotal += cell.count;
      if (cell.other) crossOther += cell.count;
    }
    EXPECT_EQ(crossTotal, totals.total);
    EXPECT_EQ(crossOther, c.systems.empty() || !std::get<2>(c.systems.back())
                              ? 0
                              : std::get<1>(c.systems.back()));
  }
}

TEST_P(ReportReaderTest, TypedTextsNewestFirstGroupedAndSearched) {
  struct Case {
    const char* name;
    ReportFilter filter;
    std::string search;
    std::vector<std::pair<std::string, std::int64_t>> expected;  // text and count, in order
  };
  // As a pattern, "o_s" would match the "o s" in "too slow"; the empty result shows that the
  // underscore is taken literally. "too slow" counts 2 because its two reports share product, day
  // and system.
  const Case cases[] = {
      {"all", {}, "", {{"Too Slow as well", 1}, {"100% _odd_ \\ text", 1}, {"too slow", 2}}},
      {"search ignores case", {}, "SLOW", {{"Too Slow as well", 1}, {"too slow", 2}}},
      {"percent is no wildcard", {}, "0%", {{"100% _odd_ \\ text", 1}}},
      {"underscore is no wildcard", {}, "o_s", {}},
      {"backslash", {}, "\\", {{"100% _odd_ \\ text", 1}}},
      {"one product",
       {"Alpha", {}, {}, {}, {}, {}},
       "",
       {{"100% _odd_ \\ text", 1}, {"too slow", 2}}},
      {"a reason without texts", {{}, {}, {}, {}, 0, {}}, "", {}},
      {"the reason with texts", {{}, {}, {}, {}, 6, {}}, "well", {{"Too Slow as well", 1}}},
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

TEST_P(ReportReaderTest, SearchFindsTextsWhateverTheirCaseAndAccentsOnEitherBackend) {
  // Texts as a decoder gives them (UTF-8), one report each, on one day after the sample's.
  const char* texts[] = {
      "Работает медленно", "No me gustó", "Die Straße fehlt", "ΠΟΛΎ ΑΡΓΌΣ",
      "Kapalı kalıyor",    "动作太慢",    "ガメラが遅い",     "50% slower",
  };
  std::vector<IngestReport> reports;
  std::int64_t second = 0;
  for (const char* text : texts) {
    // The "x" is a placeholder: the real text is put into both reason fields before the report is
    // stored.
    IngestReport report =
        MakeReport("Gamma", "Other: x", "Windows XP", (Day0 + 5) * MsPerDay + 1000 * ++second);
    report.reasonText = std::string("Other: ") + text;
    report.reasonRaw = report.reasonText;
    reports.push_back(report);
  }
  store_->StoreBatch(reports);
  struct Case {
    const char* name;
    std::string search;
    std::vector<std::string> expected;  // newest first
  };
  // Folding drops the accent of a Latin or Greek letter but keeps the voicing mark of kana, which
  // makes another letter. The wide percent sign folds to a plain one, so wildcards have to be
  // dealt with after folding; as a wildcard it would find all eight texts.
  const Case cases[] = {
      {"Cyrillic capitals", "МЕДЛЕННО", {"Работает медленно"}},
      {"no accent", "gusto", {"No me gustó"}},
      {"sharp s as ss", "STRASSE", {"Die Straße fehlt"}},
      {"Greek final sigma and tonos", "αργοσ", {"ΠΟΛΎ ΑΡΓΌΣ"}},
      {"Turkish dotless i", "KAPALI", {"Kapalı kalıyor"}},
      {"Chinese", "太慢", {"动作太慢"}},
      {"voiced kana stay apart", "カメラ", {}},
      {"a folded wildcard is no wildcard", "０％", {"50% slower"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypedTextQuery query;
    query.search = c.search;
    ReportFilter gamma;
    gamma.product = "Gamma";
    std::vector<std::string> got;
    for (const TypedText& text : reader_->TypedTexts(gamma, query).rows) got.push_back(text.text);
    EXPECT_EQ(got, c.expected);
    // The export of the same search holds the reports of those texts, oldest first.
    std::vector<std::string> exported;
    reader_->ForEachReport(gamma, c.search, [&](const StoredReport& report) {
      // The export runs oldest first and the expected list newest first, so each text goes in at
      // the front.
      exported.insert(exported.begin(), *report.typedText);
      return true;
    });
    EXPECT_EQ(exported, c.expected);
    // The count takes the same search as the export, so a total given beside an export agrees with
    // it.
    EXPECT_EQ(reader_->CountReports(gamma, c.search), static_cast<std::int64_t>(exported.size()));
  }
}

TEST_P(ReportReaderTest, TextsStoredBeforeTheSearchKeysAreFoundAfterTheMigration) {
  IngestReport report = MakeReport("Gamma", "Other: x", "Windows XP", (Day0 + 5) * MsPerDay);
  report.reasonText = "Other: Работает медленно";
  report.reasonRaw = report.reasonText;
  store_->StoreBatch({report});
  // Both are released before the tables are changed underneath them, and opened again on the older
  // schema.
  store_.reset();
  reader_.reset();
  // The database as the step before the search keys left it.
  backend_->Execute(testing::SchemaBeforeVersions(GetParam()));
  // The view goes before the column, since neither backend drops a column that a view still reads.
  // Setting the version back to 6 is what makes the later steps run again at the next opening.
  backend_->Execute(
      "DROP VIEW typed_text_rows; ALTER TABLE typed_texts DROP COLUMN search_key; "
      "CREATE VIEW typed_text_rows AS SELECT t.product, t.day, t.os, r.typed_text AS text, "
      "t.count, t.last_id FROM typed_texts AS t JOIN report_texts AS r ON r.id = t.last_id; "
      "UPDATE schema_version SET version = 6");
  store_ = OpenReportStore(database_, backend_->Options());
  reader_ = OpenReportReader(database_);
  // Each text stored earlier has its key, in lower case. There are four rows for five texts, as
  // the two "too slow" share one.
  EXPECT_EQ(
      backend_->Query("SELECT search_key FROM typed_texts ORDER BY search_key"),
      (std::vector<testing::Row>{
          {"100% _odd_ \\ text"}, {"too slow"}, {"too slow as well"}, {"работает медленно"}}));
  TypedTextQuery query;
  query.search = "МЕДЛЕННО";
  const TypedTextPage page = reader_->TypedTexts({}, query);
  ASSERT_EQ(page.rows.size(), 1u);
  EXPECT_EQ(page.rows[0].text, "Работает медленно");
  // The texts added up over the Windows versions (0010) are filled from the stored ones too.
  CommonTextQuery common;
  common.search = "МЕДЛЕННО";
  const CommonTextPage ranked = reader_->CommonTexts({}, common);
  ASSERT_EQ(ranked.rows.size(), 1u);
  EXPECT_EQ(ranked.rows[0].text, "Работает медленно");
  EXPECT_EQ(ranked.rows[0].count, 1);
  // Three different texts from the samples and the one added here.
  EXPECT_EQ(reader_->CommonTexts({}, {}).groups, 4);
}

// Velmora's versions: 1.0 from the first day, 1.1 from the third, 2.0 on the last; some reports
// name none. Days across a month's end, so that whole months are in the periods too.
std::vector<IngestReport> VersionedReports() {
  // Offset 2 is 1 November and offset 41 is 10 December, so November lies whole between the first
  // and the last report.
  constexpr std::int64_t Oct30 = 20026;
  struct Row {
    const char* version;
    const char* reason;
    const char* os;
    std::int64_t day;
  };
  // 1.0 has four reports, 1.1 three, 2.0 two, and one names no version. "Nonsense" gives 2.0 a
  // report of unknown reason.
  const Row rows[] = {
      {"1.0", "Unstable", "Windows XP", 0},       {"1.0", "Unstable", "Windows 98", 0},
      {"1.0", "Other: slow", "Windows XP", 1},    {"", "Too expensive", "Windows XP", 1},
      {"1.1", "Unstable", "Windows XP", 2},       {"1.0", "Other: slow", "Windows XP", 2},
      {"1.1", "Too expensive", "Windows XP", 3},  {"1.1", "Other: slow", "Windows XP", 40},
      {"2.0", "Too expensive", "Windows 98", 41}, {"2.0", "Nonsense", "Windows XP", 41},
  };
  std::vector<IngestReport> reports;
  int second = 0;
  for (const Row& row : rows) {
    IngestReport report =
        MakeReport("Velmora", row.reason, row.os, (Oct30 + row.day) * MsPerDay + 1000 * ++second);
    // An empty version string leaves the report as made, without a version.
    reports.push_back(*row.version ? testing::WithVersion(report, row.version) : report);
  }
  return reports;
}

TEST_P(ReportReaderTest, AVersionNarrowsTheCountsTheReportsAndTheTexts) {
  store_->StoreBatch(VersionedReports());
  constexpr std::int64_t Oct30 = 20026;
  const struct {
    const char* name;
    ReportFilter filter;
    // A fixed number beside the comparison of counts with reports: that one alone would also pass
    // if the version filter let nothing through on either side.
    std::int64_t reports;
  } cases[] = {
      {"one version", {"Velmora", {}, {}, {}, {}, "1.0"}, 4},
      {"no version named", {"Velmora", {}, {}, {}, {}, ""}, 1},
      {"a version in a period of whole months",
       {"Velmora", Oct30 - 29, Oct30 + 60, {}, {}, "1.1"},
       3},
      {"a version and an OS", {"Velmora", Oct30, Oct30 + 41, "Windows 98", {}, "2.0"}, 1},
      {"a version and a reason", {"Velmora", {}, {}, {}, 6, "1.1"}, 1},
      {"a version of any product", {{}, {}, {}, {}, {}, "2.0"}, 2},
      {"a version nobody has", {"Velmora", {}, {}, {}, {}, "9"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reader_->CountReports(c.filter), c.reports);
    ExpectCountsMatchReports(*reader_, c.filter);
  }
  // The reports of a version carry it in the exports; its typed texts are its own.
  std::vector<std::string> versions;
  reader_->ForEachReport({"Velmora", {}, {}, {}, {}, {}}, [&](const StoredReport& report) {
    versions.push_back(report.version);
    return true;
  });
  // In order of day and then id: on the third day the report of 1.1 was stored before that of 1.0.
  EXPECT_EQ(versions, (std::vector<std::string>{"1.0", "1.0", "1.0", "", "1.1", "1.0", "1.1", "1.1",
                                                "2.0", "2.0"}));
  const TypedTextPage texts = reader_->TypedTexts({"Velmora", {}, {}, {}, {}, "1.0"}, {});
  ASSERT_EQ(texts.rows.size(), 2u);
  // "slow" was typed for 1.0 on offsets 1 and 2 and stays two rows, since equal texts of different
  // days are not joined. The sum of the days holds in either order.
  EXPECT_EQ(texts.rows[0].day + texts.rows[1].day, 2 * Oct30 + 3);
  EXPECT_EQ(reader_->CountReports({"Velmora", {}, {}, {}, {}, "1.1"}, "SLOW"), 1);
}

TEST_P(ReportReaderTest, ProductVersionsListTheVersionsOfThePeriodNewestFirst) {
  store_->StoreBatch(VersionedReports());
  constexpr std::int64_t Oct30 = 20026;
  // Turns each version into a tuple of name, first day, reports over all days, reports within the
  // filter, and counts by reason. In the narrowed read 1.0 keeps its 4 over all days but has 1 in
  // the period, and versions without a report there drop out.
  const auto read = [&](const ReportFilter& filter) {
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t,
                           std::map<int, std::int64_t>>>
        rows;
    for (const VersionTotal& version : reader_->ProductVersions(filter)) {
      std::map<int, std::int64_t> reasons;
      for (const ReasonTotal& reason : version.reasons) reasons[reason.reason] = reason.count;
      rows.emplace_back(version.version, version.firstDay, version.allDays, version.total, reasons);
    }
    return rows;
  };
  using Rows = decltype(read({}));
  // Ordered by first day, latest first, except that the reports without a version come last
  // although their first day is after that of 1.0.
  EXPECT_EQ(read({"Velmora", {}, {}, {}, {}, {}}),
            (Rows{{"2.0", Oct30 + 41, 2, 2, {{UnknownReason, 1}, {4, 1}}},
                  {"1.1", Oct30 + 2, 3, 3, {{0, 1}, {4, 1}, {6, 1}}},
                  {"1.0", Oct30, 4, 4, {{0, 2}, {6, 2}}},
                  {"", Oct30 + 1, 1, 1, {{4, 1}}}}));
  // A period and an OS narrow the counts, not the first days; the version and reason chosen
  // narrow nothing, since the list is what they are chosen from.
  EXPECT_EQ(
      read({"Velmora", Oct30 + 2, Oct30 + 40, "Windows XP", 0, "1.0"}),
      (Rows{{"1.1", Oct30 + 2, 3, 3, {{0, 1}, {4, 1}, {6, 1}}}, {"1.0", Oct30, 4, 1, {{6, 1}}}}));
  // Versions belong to a product, so a filter that names none gives an empty list.
  EXPECT_TRUE(read({}).empty());
  EXPECT_TRUE(read({"Nobody", {}, {}, {}, {}, {}}).empty());
}

TEST_P(ReportReaderTest, TypedTextPagesFollowEachOtherWithoutGapsOrRepeats) {
  std::vector<IngestReport> more;
  for (int i = 0; i < 23; ++i) {
    // 23 different texts over five days, so pages of four end inside a day and the next has to go
    // on by id as well.
    more.push_back(MakeReport("Gamma", "Other: text " + std::to_string(i), "Windows XP",
                              (Day0 + i % 5) * MsPerDay + i));
  }
  store_->StoreBatch(more);
  TypedTextQuery query;
  query.limit = 4;
  std::vector<std::string> texts;
  std::vector<std::pair<std::int64_t, std::int64_t>> keys;
  // Five pages of four and one of three are enough; the bound of ten keeps paging that never ends
  // from hanging the test.
  for (int pages = 0; pages < 10; ++pages) {
    const TypedTextPage page = reader_->TypedTexts({"Gamma", {}, {}, {}, {}, {}}, query);
    for (const TypedText& text : page.rows) {
      texts.push_back(text.text);
      keys.emplace_back(text.day, text.lastId);
    }
    if (!page.next) break;
    // The next page starts after the key that the page before handed out, with the same filter and
    // limit.
    query.after = page.next;
  }
  EXPECT_EQ(texts.size(), 23u);
  EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), 23u);
  // Strictly falling (day, lastId) over all pages: newest first, and no row repeated where two
  // pages meet.
  for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_GT(keys[i - 1], keys[i]);
}

TEST_P(ReportReaderTest, ChoicesListEveryProductAndTheSystemsOfTheProductAndPeriod) {
  EXPECT_EQ(reader_->Products(), (std::vector<std::string>{"Alpha", "Beta"}));
  const struct {
    const char* name;
    // The OS and the reason in a filter do not narrow the choices. Beta has no Windows XP reports,
    // so choosing it neither empties the list nor adds it there.
    ReportFilter filter;
    std::vector<std::string> systems;
  } cases[] = {
      {"everything", {}, {"Windows 2000", "Windows 98", "Windows ME", "Windows XP"}},
      {"one product, whatever the OS", {"Beta", {}, {}, "Windows XP", 0, {}}, {"Windows ME"}},
      {"a period", {"Alpha", Day0 + 2, Day0 + 3, {}, {}, {}}, {"Windows 2000", "Windows XP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reader_->Totals(c.filter).systemChoices, c.systems);
  }
}

// The parameter also ends the test's name, and the tests compare it and pass it on as text, so
// these two strings cannot be changed here alone.
INSTANTIATE_TEST_SUITE_P(Backends, ReportReaderTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           return row.param;
                         });

}  // namespace
}  // namespace stats
