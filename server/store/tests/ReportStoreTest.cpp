/*
 * Runs the report store against real SQLite and PostgreSQL databases and checks what it leaves in
 * the tables. SetUp asks the backend for a database, Open migrates it and gives a store on it, and
 * the tests send batches built with MakeReport. They then read the tables through the backend's
 * own queries, so the result does not rest on the store's word. Two helpers add the counts up
 * again from daily_counts and from reports and compare them with the derived tables; several tests
 * call them after migrations, batches, retention or purges.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <tuple>

#include "LocalDays.h"
#include "ReportStore.h"
#include "Sha256.h"
#include "StoreTestSupport.h"
#include "UtcDay.h"

namespace stats::testing {
namespace {

constexpr std::int64_t Day = 20000;  // 2024-10-04
// Midday leaves room on both sides: the tests add a few milliseconds to tell reports apart by
// received_at, and these stay within the same UTC day and hour.
constexpr std::int64_t Noon = Day * MsPerDay + MsPerDay / 2;

// The shared suite: every test runs on a SQLite file and on the PostgreSQL cluster.
class ReportStoreTest : public ::testing::TestWithParam<const char*> {
 protected:
  // GTEST_SKIP returns from here, and GoogleTest then leaves out the test's body, so the tests may
  // use backend_ without checking it for null.
  void SetUp() override {
    backend_ = MakeBackend(GetParam());
    if (!backend_) GTEST_SKIP() << "STATS_TEST_POSTGRESQL is not set (ctest sets it)";
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The name is cut to 40 characters, which for a long test name also cuts off the backend's
    // part; adding the parameter after the cut keeps the two runs of a test apart.
    database_ =
        backend_->CreateDatabase(std::string(test->name()).substr(0, 40) + "_" + GetParam());
  }

  // A test may call this more than once on its database: a call on an older schema migrates it, a
  // call on a current one leaves the version as it is. Used as a temporary, the store is closed at
  // the end of the statement.
  std::unique_ptr<ReportStore> Open() { return OpenReportStore(database_, backend_->Options()); }

  // Reads a single value as text. No row, several rows, several columns or a NULL is recorded as a
  // failure and gives an empty string, so the test goes on and the comparison at the caller
  // usually fails as well.
  std::string One(const std::string& sql) {
    const std::vector<Row> rows = backend_->Query(sql);
    if (rows.size() != 1 || rows[0].size() != 1 || !rows[0][0]) {
      ADD_FAILURE() << "expected one value from " << sql;
      return {};
    }
    return *rows[0][0];
  }

  // Taken from the backend's last migration, so the tests of migration need no change when a
  // migration is added.
  std::string Newest() const { return std::to_string(backend_->Migrations().back().version); }

  // (day or month, reason, os) -> count
  using Totals = std::map<std::tuple<std::int64_t, std::string, std::string>, std::int64_t>;

  // The rows of a table of totals over the products: `sql` selects (day or month, reason, os,
  // count).
  Totals ReadTotals(const std::string& sql) {
    Totals totals;
    for (const Row& row : backend_->Query(sql)) {
      // Rows with the same key are added together, so a table may split a total over several rows
      // and still compare equal. A row of 0 beside another of its key would go unseen here, which
      // is why the callers look for counts of 0 separately.
      totals[{std::stoll(*row[0]), *row[1], *row[2]}] += std::stoll(*row[3]);
    }
    return totals;
  }

  // daily_totals and monthly_totals hold what daily_counts adds up to over the products, by day
  // and by calendar month, product_versions what it adds up to by product and version with the
  // first day of each, and none of them a row of 0; typed_text_days what typed_texts adds up to
  // over the Windows versions and product versions.
  void ExpectTotalsAgreeWithDailyCounts() {
    // The key is a binary column, so it is read as hex to compare it as text.
    const std::string key = backend_->Hex("text_key");
    // Both sides sort by product, day and key, and the key is unique within a product and day
    // after the grouping, so the two lists line up row by row. A row left behind at 0 after a
    // purge would have no partner in the grouped list and fail here.
    EXPECT_EQ(backend_->Query("SELECT product, day, " + key +
                              ", count, last_id, search_key FROM typed_text_days ORDER BY 1, 2, 3"),
              backend_->Query("SELECT product, day, " + key +
                              ", sum(count), max(last_id), min(search_key) FROM typed_texts "
                              "GROUP BY product, day, text_key ORDER BY 1, 2, 3"));
    // (product, version) -> (first day, count), worked out here from daily_counts.
    std::map<std::pair<std::string, std::string>, std::pair<std::int64_t, std::int64_t>> versions;
    for (const Row& row :
         backend_->Query("SELECT product, version, day, count FROM daily_counts")) {
      const std::int64_t day = std::stoll(*row[2]), count = std::stoll(*row[3]);
      // try_emplace sets the day and a count of 0 for a new pair and leaves a known one untouched;
      // the two lines after it then do the same work in both cases. Days 20028 and 20026 with
      // counts 1 and 2 end as first day 20026, count 3, whatever order the rows come in.
      auto [entry, added] = versions.try_emplace({*row[0], *row[1]}, day, 0);
      entry->second.first = std::min(entry->second.first, day);
      entry->second.second += count;
    }
    std::map<std::pair<std::string, std::string>, std::pair<std::int64_t, std::int64_t>> stored;
    for (const Row& row :
         backend_->Query("SELECT product, version, first_day, count FROM product_versions")) {
      stored[{*row[0], *row[1]}] = {std::stoll(*row[2]), std::stoll(*row[3])};
    }
    // The maps must hold the same keys as well, so a version whose last report was deleted must be
    // gone from product_versions, not left with an old first day.
    EXPECT_EQ(stored, versions);
    // version_days: daily_counts over the Windows versions.
    std::map<std::tuple<std::string, std::string, std::string, std::string>, std::int64_t> days,
        storedDays;
    // The Windows version is left out of the key, so counts that differ in it alone add up: 3 for
    // XP and 1 for 7 on one day and reason make 4.
    for (const Row& row :
         backend_->Query("SELECT product, day, version, reason, count FROM daily_counts")) {
      days[{*row[0], *row[1], *row[2], *row[3]}] += std::stoll(*row[4]);
    }
    for (const Row& row :
         backend_->Query("SELECT product, day, version, reason, count FROM version_days")) {
      storedDays[{*row[0], *row[1], *row[2], *row[3]}] += std::stoll(*row[4]);
    }
    EXPECT_EQ(storedDays, days);
    // The sums above would hide a row of 0 that shares its key with a real one.
    EXPECT_EQ(One("SELECT count(*) FROM version_days WHERE count <= 0"), "0");
    Totals byDay, byMonth;
    for (const Row& row : backend_->Query("SELECT day, reason, os, count FROM daily_counts")) {
      const std::int64_t day = std::stoll(*row[0]), count = std::stoll(*row[3]);
      byDay[{day, *row[1], *row[2]}] += count;
      // A month is keyed by the number of its first day, not by a month number: day 20027
      // (2024-10-31) goes under 19997 and day 20028 under itself.
      byMonth[{MonthStart(day), *row[1], *row[2]}] += count;
    }
    EXPECT_EQ(ReadTotals("SELECT day, reason, os, count FROM daily_totals"), byDay);
    EXPECT_EQ(ReadTotals("SELECT month, reason, os, count FROM monthly_totals"), byMonth);
    EXPECT_EQ(One("SELECT count(*) FROM daily_totals WHERE count <= 0"), "0");
    EXPECT_EQ(One("SELECT count(*) FROM monthly_totals WHERE count <= 0"), "0");
  }

  // hourly_counts holds the reports counted by product, UTC hour, reason, OS and version, and
  // hourly_totals, product_hours and hour_totals what it adds up to; no row of 0 in any. The
  // rows of a day's hours hold the same reports by UTC day: day_hours by kind, product_day_hours
  // by product, each with its count and its 24 hours.
  void ExpectHourlyCountsAgreeWithReports() {
    using Key = std::tuple<std::string, std::int64_t, std::string, std::string, std::string>;
    std::map<Key, std::int64_t> fromReports, counted;
    // A report without a known reason has NULL in reports and -1 in the counting tables; coalesce
    // brings both to the same key.
    for (const Row& row : backend_->Query(
             "SELECT product, received_at, coalesce(reason, -1), os, version FROM reports")) {
      const std::int64_t at = std::stoll(*row[1]);
      // Division in C++ rounds toward zero, but an hour before 1970 must round down: at = -1 gives
      // 0 with a negative remainder, so 1 is taken off and it falls in hour -1. A time on the
      // exact hour has remainder 0 and is left alone.
      const std::int64_t hour = at / MsPerHour - (at % MsPerHour < 0 ? 1 : 0);
      ++fromReports[{*row[0], hour, *row[2], *row[3], *row[4]}];
    }
    // One pass over hourly_counts fills the full key and the three coarser sums. The full key is
    // then compared with the reports themselves, so the coarser tables are measured against counts
    // that are themselves checked.
    Totals byKind;
    std::map<std::pair<std::string, std::int64_t>, std::int64_t> byProduct;
    std::map<std::int64_t, std::int64_t> byHour;
    for (const Row& row :
         backend_->Query("SELECT product, hour, reason, os, count, version FROM hourly_counts")) {
      const std::int64_t hour = std::stoll(*row[1]), count = std::stoll(*row[4]);
      counted[{*row[0], hour, *row[2], *row[3], *row[5]}] += count;
      byKind[{hour, *row[2], *row[3]}] += count;
      byProduct[{*row[0], hour}] += count;
      byHour[hour] += count;
    }
    // The version is part of the key here, so two versions of one product in the same hour must be
    // counted apart.
    EXPECT_EQ(counted, fromReports);
    EXPECT_EQ(ReadTotals("SELECT hour, reason, os, count FROM hourly_totals"), byKind);
    std::map<std::pair<std::string, std::int64_t>, std::int64_t> productHours;
    for (const Row& row : backend_->Query("SELECT product, hour, count FROM product_hours")) {
      productHours[{*row[0], std::stoll(*row[1])}] += std::stoll(*row[2]);
    }
    EXPECT_EQ(productHours, byProduct);
    std::map<std::int64_t, std::int64_t> hourTotals;
    for (const Row& row : backend_->Query("SELECT hour, count FROM hour_totals")) {
      hourTotals[std::stoll(*row[0])] += std::stoll(*row[1]);
    }
    EXPECT_EQ(hourTotals, byHour);
    using DayKey = std::tuple<std::string, std::int64_t, std::string, std::string, std::string>;
    // A vector of 25 numbers stands for a row: the day's count in slot 0, hour h in slot 1 + h.
    std::map<DayKey, std::vector<std::int64_t>> reportDays, storedDays;
    std::map<std::pair<std::string, std::int64_t>, std::vector<std::int64_t>> productDays,
        storedProductDays;
    for (const auto& [key, count] : fromReports) {
      const auto& [product, hour, reason, os, version] = key;
      // The day rounds down as the hour did. Hour 480012 is day 20000 at hour 12, which goes into
      // slot 13; hour -1 is day -1 at hour 23, not day 0 at hour -1, which would write to slot 0.
      const std::int64_t day = hour / 24 - (hour % 24 < 0 ? 1 : 0), hourOfDay = hour - day * 24;
      // Both rows get the same count: the one by kind and the one for the product over its kinds.
      // The pointers stay good because operator[] has already made the entries and a std::map does
      // not move them.
      for (std::vector<std::int64_t>* hours :
           {&reportDays[{product, day, reason, os, version}], &productDays[{product, day}]}) {
        // A new row gets 25 zeros; on one that already has its 25 numbers this changes nothing.
        hours->resize(25);
        (*hours)[0] += count;
        (*hours)[1 + hourOfDay] += count;
      }
    }
    // Builds count, h0, h1 and so on to h23, the same order as the slots above, so a row can be
    // compared with its vector position by position.
    std::string hours = "count";
    for (int hour = 0; hour < 24; ++hour) hours += ", h" + std::to_string(hour);
    // Reads the numbers from column `from` on, past the key columns: 5 of them in day_hours, 2 in
    // product_day_hours.
    const auto counts = [](const Row& row, std::size_t from) {
      std::vector<std::int64_t> values;
      for (std::size_t i = from; i < row.size(); ++i) values.push_back(std::stoll(*row[i]));
      return values;
    };
    for (const Row& row : backend_->Query("SELECT product, day, reason, os, version, " + hours +
                                          " FROM day_hours")) {
      // Assigned, not added: the table must hold one row for a key. If there were two, the second
      // would replace the first and the comparison would fail for want of its reports.
      storedDays[{*row[0], std::stoll(*row[1]), *row[2], *row[3], *row[4]}] = counts(row, 5);
    }
    EXPECT_EQ(storedDays, reportDays);
    for (const Row& row :
         backend_->Query("SELECT product, day, " + hours + " FROM product_day_hours")) {
      storedProductDays[{*row[0], std::stoll(*row[1])}] = counts(row, 2);
    }
    EXPECT_EQ(storedProductDays, productDays);
    // A purge or retention that takes the last report out of a row must delete the row, not leave
    // it at 0. The table's name is printed with a failure, since the check is the same for the
    // six.
    for (const char* table : {"hourly_counts", "hourly_totals", "product_hours", "hour_totals",
                              "day_hours", "product_day_hours"}) {
      EXPECT_EQ(One(std::string("SELECT count(*) FROM ") + table + " WHERE count <= 0"), "0")
          << table;
    }
  }

  // Stays null when the PostgreSQL run is skipped.
  std::unique_ptr<TestBackend> backend_;
  std::string database_;
};

// Covers the four kinds of reason: a typed text, a fixed reason, an unknown one and an empty typed
// text. The first has quotes, braces, NULL and a backslash, which are syntax in a PostgreSQL array
// literal and must come back as plain characters.
TEST_P(ReportStoreTest, StoresEachReportWithItsRawBytesAndTexts) {
  std::vector<IngestReport> batch = {
      MakeReport("Caf\xe9", "Other: tr\xe8s \"lent\", {NULL} \\ ok", "Windows XP", Noon),
      MakeReport("Prod", "Too expensive", "Windows 7", Noon + 1),
      MakeReport("Prod", "Something else", "Windows 7", Noon + 2),
      MakeReport("Prod", "Other: ", "", Noon + 3),
  };
  Open()->StoreBatch(batch);

  // Read from report_texts, which gives back the full texts; the reports table itself leaves out
  // what can be worked out again (see KeepsEachTextOnce).
  const std::vector<Row> rows =
      backend_->Query("SELECT received_at, day, product, reason, reason_text, typed_text, os, " +
                      backend_->Hex("product_raw") + ", " + backend_->Hex("reason_raw") + ", " +
                      backend_->Hex("os_raw") + " FROM report_texts ORDER BY id");
  const std::string noon = std::to_string(Noon), day = std::to_string(Day);
  // The decoded texts are UTF-8 while the raw columns keep the bytes as sent: the e with an acute
  // accent is c3a9 in product and e9 in product_raw. An unknown reason has a NULL number but keeps
  // its text. A typed text that is empty is an empty string, while a reason that takes none has
  // NULL.
  const std::vector<Row> expected = {
      {noon, day, "Caf\xc3\xa9", "6", "Other: tr\xc3\xa8s \"lent\", {NULL} \\ ok",
       "tr\xc3\xa8s \"lent\", {NULL} \\ ok", "Windows XP", "436166e9",
       "4f746865723a207472e8732022"
       "6c656e74222c207b4e554c4c7d205c206f6b",
       "57696e646f7773205850"},
      {std::to_string(Noon + 1), day, "Prod", "4", "Too expensive", std::nullopt, "Windows 7",
       "50726f64", "546f6f20657870656e73697665", "57696e646f77732037"},
      {std::to_string(Noon + 2), day, "Prod", std::nullopt, "Something else", std::nullopt,
       "Windows 7", "50726f64", "536f6d657468696e6720656c7365", "57696e646f77732037"},
      {std::to_string(Noon + 3), day, "Prod", "6", "Other: ", "", "", "50726f64", "4f746865723a20",
       ""},
  };
  // Stops the test on a difference, since the loop indexes both lists by the same number.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("report " + std::to_string(i));
    EXPECT_EQ(rows[i], expected[i]);
  }
}

// The batches mix names that are new with names already stored, within a batch and across them, so
// the store must find the number of a known name and give a new one in the same run.
TEST_P(ReportStoreTest, KeepsTheCodePageEachReportWasDecodedIn) {
  // Sets the code page by hand, as the sender's decoding would. An empty name means none is known
  // and must be stored as NULL, not as a code page with an empty name.
  const auto report = [](const std::string& codePage, std::int64_t at) {
    IngestReport made = MakeReport("Prod", "Other: x", "Windows 7", at);
    made.codePage = codePage;
    return made;
  };
  auto store = Open();
  store->StoreBatch({report("windows-1251", Noon), report("", Noon + 1)});
  store->StoreBatch({report("CP932", Noon + 2), report("windows-1251", Noon + 3)});
  store->StoreBatch({report("CP932", Noon + 4), report("windows-1251", Noon + 5)});
  const std::vector<Row> expected = {{"windows-1251"}, {std::nullopt}, {"CP932"},
                                     {"windows-1251"}, {"CP932"},      {"windows-1251"}};
  // The LEFT JOIN keeps the report that has no code page; an inner join would drop it and the list
  // would be one row short.
  EXPECT_EQ(backend_->Query("SELECT p.name FROM reports AS r LEFT JOIN code_pages AS p "
                            "ON p.id = r.code_page ORDER BY r.id"),
            expected);
  // Each name once, numbered without gaps: a name already known takes no new number.
  EXPECT_EQ(One("SELECT count(*) FROM code_pages"), "2");
  // Together with the count of 2 this shows there is no gap: a number used up by a name already
  // known would push the highest id above 2.
  EXPECT_EQ(One("SELECT max(id) FROM code_pages"), "2");
}

TEST_P(ReportStoreTest, KeepsEachTextOnce) {
  Open()->StoreBatch({MakeReport("Caf\xe9", "Other: tr\xe8s lent", "Windows XP", Noon),
                      MakeReport("Prod", "Other: slow", "Windows 7", Noon + 1),
                      MakeReport("Prod", "Too expensive", "Windows 7", Noon + 2)});
  // The decoded text only where it is not the raw bytes; the typed text nowhere in the row.
  const auto hexOrNull = [&](const std::string& column) {
    // Keeps NULL apart from an empty value, since SQLite's hex() turns NULL into an empty string.
    return "CASE WHEN " + column + " IS NULL THEN NULL ELSE " + backend_->Hex(column) + " END";
  };
  // The accented product needs its raw bytes and the accented reason its decoded text. XP, Prod
  // and the plain reasons read the same in both forms, so those columns are NULL.
  EXPECT_EQ(backend_->Query("SELECT reason_text, " + hexOrNull("product_raw") + ", " +
                            hexOrNull("os_raw") + " FROM reports ORDER BY id"),
            (std::vector<Row>{{"Other: tr\xc3\xa8s lent", "436166e9", std::nullopt},
                              {std::nullopt, std::nullopt, std::nullopt},
                              {std::nullopt, std::nullopt, std::nullopt}}));
  // typed_texts holds a key of 16 bytes, the first of the text's SHA-256, not the text.
  const auto hexKey = [](const std::string& text) {
    // Writes each byte as two lowercase digits, the high half first: 0xe9 gives e9. The unsigned
    // char matters, as a negative char would index before the digits.
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : TypedTextKey(text)) {
      hex += digits[byte >> 4];
      hex += digits[byte & 0x0F];
    }
    return hex;
  };
  EXPECT_EQ(
      backend_->Query("SELECT product, " + backend_->Hex("text_key") +
                      " FROM typed_texts ORDER BY product"),
      (std::vector<Row>{{"Caf\xc3\xa9", hexKey("tr\xc3\xa8s lent")}, {"Prod", hexKey("slow")}}));
}

// The text is stored twice: the length shows that it was not cut, the count of 2 in a single row
// that both reports found the same key. The letter is ASCII, so length in characters equals length
// in bytes.
TEST_P(ReportStoreTest, KeepsTheLongestReportWhole) {
  const std::string typed(65534, 'q');
  Open()->StoreBatch({MakeReport("A", "Other: " + typed, "XP", Noon),
                      MakeReport("A", "Other: " + typed, "XP", Noon + 1)});
  EXPECT_EQ(backend_->Query("SELECT length(text), count FROM typed_text_rows"),
            (std::vector<Row>{{"65534", "2"}}));
}

// A database of the release before texts were kept once: every text reads back as it was stored,
// and a text stored again after the migration joins its row (the migration's key is the
// store's).
TEST_P(ReportStoreTest, KeepsEveryTextOfAnOlderDatabaseOnce) {
  // Sets up version 3 by hand: the version's row, then the first three migrations. Open later
  // finds the 3 and runs the rest.
  backend_->Execute(
      "CREATE TABLE schema_version (version INTEGER NOT NULL);"
      "INSERT INTO schema_version (version) VALUES (3)");
  for (std::size_t i = 0; i < 3; ++i) backend_->Execute(backend_->Migrations()[i].sql);
  const std::string day = std::to_string(Day);
  // The start of a binary literal, X' in SQLite and '\x in PostgreSQL; the closing quote comes
  // with the hex digits at each use.
  const std::string blob = GetParam() == std::string("sqlite") ? "X'" : "'\\x";
  // The database hands out the ids, so last_id is looked up by received_at, which is different for
  // each row inserted here.
  const auto idAt = [](std::int64_t receivedAt) {
    return "(SELECT id FROM reports WHERE received_at = " + std::to_string(receivedAt) + ")";
  };
  // One row for each case the migration must handle: an accented text that differs from its raw
  // bytes, a plain one that does not, and an unknown reason with no typed text. In this schema
  // typed_texts still holds the text itself, so its two rows are written to match the reports.
  backend_->Execute(
      "INSERT INTO reports (received_at, day, product, reason, reason_text, typed_text, os, "
      "product_raw, reason_raw, os_raw) VALUES "
      "(" +
      std::to_string(Noon) + ", " + day +
      ", 'Caf\xc3\xa9', 6, "
      "'Other: tr\xc3\xa8s lent', 'tr\xc3\xa8s lent', 'XP', " +
      blob + "436166e9', " + blob + "4f746865723a207472e873206c656e74', " + blob +
      "5850'), "
      "(" +
      std::to_string(Noon + 1) + ", " + day + ", 'A', 6, 'Other: slow', 'slow', 'XP', " + blob +
      "41', " + blob + "4f746865723a20736c6f77', " + blob +
      "5850'), "
      "(" +
      std::to_string(Noon + 2) + ", " + day + ", 'A', NULL, 'Nonsense', NULL, 'XP', " + blob +
      "41', " + blob + "4e6f6e73656e7365', " + blob +
      "5850');"
      "INSERT INTO typed_texts (product, day, os, text, count, last_id) VALUES "
      "('Caf\xc3\xa9', " +
      day + ", 'XP', 'tr\xc3\xa8s lent', 1, " + idAt(Noon) +
      "), "
      "('A', " +
      day + ", 'XP', 'slow', 1, " + idAt(Noon + 1) + ")");
  // Ends in FROM so that the same columns can be read from the old reports table and, after the
  // migration, from report_texts, and compared as they stand.
  const std::string everything =
      "SELECT id, received_at, day, product, reason, reason_text, typed_text, os, " +
      backend_->Hex("product_raw") + ", " + backend_->Hex("reason_raw") + ", " +
      backend_->Hex("os_raw") + " FROM ";
  const std::vector<Row> before = backend_->Query(everything + "reports ORDER BY id");
  const std::vector<Row> textsBefore = backend_->Query(
      "SELECT product, day, os, text, count, last_id FROM typed_texts ORDER BY product");

  // Opening migrates; the batch then stores a text that the older database already had for the
  // same product, day and Windows version.
  Open()->StoreBatch({MakeReport("A", "Other: slow", "XP", Noon + 3)});
  EXPECT_EQ(backend_->Query("SELECT version FROM schema_version"), (std::vector<Row>{{Newest()}}));
  // The limit on received_at leaves out the report just stored, which `before` cannot contain.
  EXPECT_EQ(backend_->Query(everything + "report_texts WHERE received_at < " +
                            std::to_string(Noon + 3) + " ORDER BY id"),
            before);
  // The migration must empty the decoded text wherever the raw bytes say the same, also for the
  // unknown reason. The accented one is kept, and the fourth row is the new report.
  EXPECT_EQ(backend_->Query("SELECT reason_text FROM reports ORDER BY id"),
            (std::vector<Row>{
                {"Other: tr\xc3\xa8s lent"}, {std::nullopt}, {std::nullopt}, {std::nullopt}}));
  // A sorts first by product, so row 0 is its text 'slow': the count goes from 1 to 2 and last_id
  // to the new report, the highest id. A second row for 'slow' would show that the migration and
  // the store make different keys.
  std::vector<Row> textsAfter = textsBefore;
  textsAfter[0][4] = "2";
  textsAfter[0][5] = One("SELECT max(id) FROM reports");
  EXPECT_EQ(backend_->Query("SELECT product, day, os, text, count, last_id FROM typed_text_rows "
                            "ORDER BY product"),
            textsAfter);
}

// A text that would come back different after the migration stops it, and the file stays as it
// was, rather than the text being lost.
TEST_P(ReportStoreTest, RefusesToMigrateATextItCouldNotGiveBack) {
  backend_->Execute(
      "CREATE TABLE schema_version (version INTEGER NOT NULL);"
      "INSERT INTO schema_version (version) VALUES (3)");
  for (std::size_t i = 0; i < 3; ++i) backend_->Execute(backend_->Migrations()[i].sql);
  const std::string blob = GetParam() == std::string("sqlite") ? "X'" : "'\\x";
  // The typed text 'another' is not what follows "Other: " in the reason, so dropping the column
  // would lose it.
  backend_->Execute(
      "INSERT INTO reports (received_at, day, product, reason, reason_text, typed_text, os, "
      "product_raw, reason_raw, os_raw) VALUES (0, 0, 'A', 6, 'Other: one', 'another', 'XP', " +
      blob + "41', " + blob + "4f746865723a206f6e65', " + blob + "5850')");
  EXPECT_THROW(Open(), std::runtime_error);
  // The version is still 3 and reports still has its typed_text column with the value in it, so
  // the migrations run before the failure were undone as well.
  EXPECT_EQ(backend_->Query("SELECT version FROM schema_version"), (std::vector<Row>{{"3"}}));
  EXPECT_EQ(backend_->Query("SELECT typed_text FROM reports"), (std::vector<Row>{{"another"}}));
}

// Repeats keys within a batch and across batches, and varies one part of the key at a time: the
// Windows version, the day, the product and the text.
TEST_P(ReportStoreTest, MergesCountsAndTypedTextsOverBatches) {
  auto store = Open();
  store->StoreBatch({MakeReport("A", "Unstable", "XP", Noon),
                     MakeReport("A", "Unstable", "XP", Noon + 1),
                     MakeReport("A", "Other: slow", "XP", Noon + 2),
                     MakeReport("A", "Nonsense", "XP", Noon + 3)});
  store->StoreBatch({MakeReport("A", "Unstable", "XP", Noon + 4),
                     MakeReport("A", "Unstable", "7", Noon + 5),
                     MakeReport("A", "Other: slow", "XP", Noon + 6),
                     MakeReport("A", "Other: slow", "XP", Noon + MsPerDay),
                     MakeReport("B", "Other: slow", "XP", Noon + 7)});
  store->StoreBatch({MakeReport("A", "Other: slow", "XP", Noon + 8),
                     MakeReport("A", "Other: fast", "XP", Noon + 9)});

  const std::string day = std::to_string(Day), next = std::to_string(Day + 1);
  // A's 3 for reason 0 on XP are two from the first batch and one from the second. Its 4 for
  // reason 6 are three times 'slow' and once 'fast', since daily_counts does not tell typed texts
  // apart. The unknown reason is counted under -1.
  EXPECT_EQ(backend_->Query("SELECT product, day, reason, os, count FROM daily_counts "
                            "ORDER BY product, day, reason, os"),
            (std::vector<Row>{{"A", day, "-1", "XP", "1"},
                              {"A", day, "0", "7", "1"},
                              {"A", day, "0", "XP", "3"},
                              {"A", day, "6", "XP", "4"},
                              {"A", next, "6", "XP", "1"},
                              {"B", day, "6", "XP", "1"}}));
  const auto idOf = [&](std::int64_t receivedAt) {
    return One("SELECT id FROM reports WHERE received_at = " + std::to_string(receivedAt));
  };
  // 'slow' has 3 on the first day, one from each batch, and last_id must move to the latest of
  // them, Noon + 8. The next day and product B have rows of their own. The unknown reason leaves
  // no typed text.
  EXPECT_EQ(backend_->Query("SELECT product, day, os, text, count, last_id FROM typed_text_rows "
                            "ORDER BY product, day, text"),
            (std::vector<Row>{{"A", day, "XP", "fast", "1", idOf(Noon + 9)},
                              {"A", day, "XP", "slow", "3", idOf(Noon + 8)},
                              {"A", next, "XP", "slow", "1", idOf(Noon + MsPerDay)},
                              {"B", day, "XP", "slow", "1", idOf(Noon + 7)}}));
}

TEST_P(ReportStoreTest, AFailedBatchStoresNothingOfIt) {
  auto store = Open();
  store->StoreBatch({MakeReport("A", "Other: x", "XP", Noon)});
  // The refused product comes last in the batch, so the two reports before it were acceptable and
  // must be undone with it. The first of them would also have raised the count of a text already
  // stored.
  backend_->RefuseProduct("Poison");
  EXPECT_THROW(store->StoreBatch({MakeReport("A", "Other: x", "XP", Noon + 1),
                                  MakeReport("A", "Unstable", "XP", Noon + 2),
                                  MakeReport("Poison", "Unstable", "XP", Noon + 3)}),
               StoreUnavailable);
  EXPECT_EQ(One("SELECT count(*) FROM reports"), "1");
  EXPECT_EQ(One("SELECT sum(count) FROM daily_counts"), "1");
  EXPECT_EQ(One("SELECT sum(count) FROM typed_texts"), "1");

  // The same store goes on after the failure. Two reports in total, not four, shows that nothing
  // of the failed batch was held back and written with the next one.
  backend_->AcceptAllProducts();
  store->StoreBatch({MakeReport("Poison", "Other: x", "XP", Noon + 4)});
  EXPECT_EQ(One("SELECT count(*) FROM reports"), "2");
  EXPECT_EQ(One("SELECT sum(count) FROM daily_counts"), "2");
}

TEST_P(ReportStoreTest, RecoversByItselfAfterAnOutage) {
  auto store = Open();
  store->StoreBatch({MakeReport("A", "Unstable", "XP", Noon)});
  EXPECT_TRUE(store->Ping());
  {
    // The outage lasts as long as this object, so it ends at the closing brace of the block and
    // the wait below starts after it.
    const auto outage = backend_->StartOutage();
    // More than one attempt, since the first meets a connection that was working and the later
    // ones must fail in the same way. A batch throws; Ping answers false instead.
    for (int attempt = 0; attempt < 3; ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt));
      EXPECT_THROW(store->StoreBatch({MakeReport("A", "Unstable", "XP", Noon + 1 + attempt)}),
                   StoreUnavailable);
      EXPECT_FALSE(store->Ping());
    }
  }
  // After a failed attempt to connect, PostgreSQL's store waits a pause (at most 2 s:
  // ReconnectPause.h) before the next; SQLite's opens the file again at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Asked once before the loop, so a store that is back at once does not sleep.
  bool back = store->Ping();
  while (!back && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    back = store->Ping();
  }
  EXPECT_TRUE(back) << "the store did not take writes again within 5 s of the outage's end";
  store->StoreBatch({MakeReport("A", "Unstable", "XP", Noon + 10)});
  // The report before the outage and the one after it: the batches refused in between were
  // dropped, not queued for later.
  EXPECT_EQ(One("SELECT count(*) FROM reports"), "2");
  EXPECT_EQ(One("SELECT sum(count) FROM daily_counts"), "2");
}

TEST_P(ReportStoreTest, PingLeavesEveryTableAsItWas) {
  auto store = Open();
  store->StoreBatch({MakeReport("A", "Other: slow", "XP", Noon)});
  // The single report gives a single key in these tables, so the queries can do without ORDER BY
  // and still compare equal.
  const std::string dumps[] = {
      "SELECT id, received_at, day, product, reason, reason_text, typed_text, os, " +
          backend_->Hex("reason_raw") + " FROM report_texts",
      "SELECT product, day, reason, os, count FROM daily_counts",
      "SELECT product, day, os, text, count, last_id FROM typed_text_rows",
      "SELECT product, day, count FROM product_days",
      "SELECT product, month, reason, os, count FROM monthly_counts",
      "SELECT day, reason, os, count FROM daily_totals",
      "SELECT month, reason, os, count FROM monthly_totals",
      "SELECT product, hour, reason, os, version, count FROM hourly_counts",
      "SELECT hour, reason, os, count FROM hourly_totals",
      "SELECT product, hour, count FROM product_hours",
      "SELECT hour, count FROM hour_totals",
      "SELECT * FROM day_hours",
      "SELECT * FROM product_day_hours"};
  std::vector<std::vector<Row>> before;
  for (const std::string& sql : dumps) before.push_back(backend_->Query(sql));
  // Twice, so that something the first call left behind would also have a chance to disturb the
  // second.
  EXPECT_TRUE(store->Ping());
  EXPECT_TRUE(store->Ping());
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(dumps[i]);
    EXPECT_EQ(backend_->Query(dumps[i]), before[i]);
  }
  // A batch after the pings must be counted normally: 2 reports, with nothing added by the pings.
  store->StoreBatch({MakeReport("B", "Unstable", "XP", Noon + 1)});
  EXPECT_EQ(One("SELECT count(*) FROM reports"), "2");
  EXPECT_EQ(One("SELECT sum(count) FROM daily_counts"), "2");
}

// The first Open migrates and its store is closed before the second. The comparison with a list of
// one row also shows that schema_version was updated in place and not given a second row.
TEST_P(ReportStoreTest, MigratesAnEmptyDatabaseOnceAndReopensWithoutChange) {
  Open()->StoreBatch({MakeReport("A", "Unstable", "XP", Noon)});
  EXPECT_EQ(backend_->Query("SELECT version FROM schema_version"), (std::vector<Row>{{Newest()}}));
  Open()->StoreBatch({MakeReport("A", "Unstable", "XP", Noon + 1)});
  EXPECT_EQ(backend_->Query("SELECT version FROM schema_version"), (std::vector<Row>{{Newest()}}));
  EXPECT_EQ(One("SELECT sum(count) FROM daily_counts"), "2");
}

TEST_P(ReportStoreTest, BringsADatabaseOfTheFirstReleaseUpToDateKeepingItsData) {
  // Applies the first migration alone and notes version 1, so Open has the rest to do on a
  // database that already has counts.
  backend_->Execute(backend_->Migrations().front().sql);
  // A and B share day, reason and Windows version, so that the migration must add them into one
  // total; B's second row lies 40 days later, in another month.
  backend_->Execute(
      "CREATE TABLE schema_version (version INTEGER NOT NULL);"
      "INSERT INTO schema_version (version) VALUES (1);"
      "INSERT INTO daily_counts (product, day, reason, os, count) VALUES ('A', " +
      std::to_string(Day) + ", 0, 'XP', 5), ('B', " + std::to_string(Day) +
      ", 0, 'XP', 2), ('B', " + std::to_string(Day + 40) + ", 6, '7', 3)");
  Open()->StoreBatch({MakeReport("A", "Unstable", "XP", Noon)});
  EXPECT_EQ(backend_->Query("SELECT version FROM schema_version"), (std::vector<Row>{{Newest()}}));
  // 5 from before and 1 from the new report, merged into the same row.
  EXPECT_EQ(backend_->Query("SELECT product, count FROM daily_counts WHERE product = 'A'"),
            (std::vector<Row>{{"A", "6"}}));
  // A's 5, B's 2 and the new report make 8. One demands a single row, so the three must share it.
  EXPECT_EQ(One("SELECT count FROM daily_totals WHERE day = " + std::to_string(Day)), "8");
  ExpectTotalsAgreeWithDailyCounts();
  // The counts put in by hand have no reports behind them, so the hourly tables must hold the new
  // report and nothing of the 10 older counts.
  ExpectHourlyCountsAgreeWithReports();
}

TEST_P(ReportStoreTest, ManyProcessesOpeningANewDatabaseAtOnceMigrateItOnce) {
  std::vector<std::thread> threads;
  // Sized before the threads start: each writes to its own element, and the vector does not move
  // under them.
  std::vector<std::string> errors(6);
  for (std::size_t i = 0; i < errors.size(); ++i) {
    // The index is copied because the loop goes on changing it; the rest is taken by reference,
    // which holds since the threads are joined before the test ends.
    threads.emplace_back([&, i] {
      // An exception leaving a thread would end the whole program, so its message is kept and
      // checked after the join.
      try {
        StoreOptions options = backend_->Options();
        // One opener migrates while the others wait for SQLite's lock; the longer timeout keeps a
        // slow machine from turning that wait into an error.
        options.sqliteBusyTimeout = std::chrono::seconds(30);
        OpenReportStore(database_, options)
            ->StoreBatch({MakeReport("A", "Unstable", "XP", Noon + static_cast<int>(i))});
      } catch (const std::exception& error) {
        errors[i] = error.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& error : errors) EXPECT_EQ(error, "");
  // One row with the newest version, and 6 counted reports: no thread ran the migrations over
  // another's data.
  EXPECT_EQ(backend_->Query("SELECT version FROM schema_version"), (std::vector<Row>{{Newest()}}));
  EXPECT_EQ(One("SELECT sum(count) FROM daily_counts"), "6");
}

TEST_P(ReportStoreTest, RefusesADatabaseFromANewerRelease) {
  Open();
  backend_->Execute("UPDATE schema_version SET version = 99");
  // Written out instead of EXPECT_THROW because the message matters too: it must name the version
  // found, so an operator can tell a newer database from a broken one.
  try {
    Open();
    FAIL() << "opened a database of schema version 99";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("schema version 99"), std::string::npos)
        << error.what();
  }
}

TEST_P(ReportStoreTest, DeletesOldDaysAndPurgesOneProduct) {
  auto store = Open();
  std::vector<IngestReport> batch;
  for (const char* product : {"A", "B"}) {
    for (std::int64_t day = Day; day < Day + 4; ++day) {
      // The first report of a day arrives at its very first millisecond, so a limit that is off by
      // one at midnight would change the numbers below.
      batch.push_back(MakeReport(product, "Other: t", "XP", day * MsPerDay));
      batch.push_back(MakeReport(product, "Unstable", "XP", day * MsPerDay + 1));
    }
  }
  store->StoreBatch(batch);
  // A lambda, so that the tables are counted anew at each call.
  const auto counts = [&] {
    return std::vector<std::string>{One("SELECT count(*) FROM reports"),
                                    One("SELECT count(*) FROM daily_counts"),
                                    One("SELECT count(*) FROM typed_texts")};
  };
  // 2 products over 4 days with 2 reports each make 16. The two reasons give 16 rows of
  // daily_counts, and one typed text for each product and day gives 8.
  EXPECT_EQ(counts(), (std::vector<std::string>{"16", "16", "8"}));

  // The given day itself stays: 2 reports of A and 2 of B go, those of the first day. The result
  // is the number of reports deleted, so the repeat below gives 0.
  EXPECT_EQ(store->DeleteBefore(Day + 1), 4);
  EXPECT_EQ(counts(), (std::vector<std::string>{"12", "12", "6"}));
  EXPECT_EQ(One("SELECT min(day) FROM daily_counts"), std::to_string(Day + 1));
  EXPECT_EQ(store->DeleteBefore(Day + 1), 0);

  // Here the given day is included, unlike in DeleteBefore: of A's three days left, Day + 1 and
  // Day + 2 go, 2 reports each, and Day + 3 stays.
  EXPECT_EQ(store->PurgeProduct("A", Day + 2), 4);
  EXPECT_EQ(counts(), (std::vector<std::string>{"8", "8", "4"}));
  EXPECT_EQ(One("SELECT count(*) FROM reports WHERE product = 'A'"), "2");
  // Without a day the whole product goes, 3 days of 2 reports. An unknown product deletes nothing
  // and is no error.
  EXPECT_EQ(store->PurgeProduct("B", std::nullopt), 6);
  EXPECT_EQ(store->PurgeProduct("Nobody", std::nullopt), 0);
  EXPECT_EQ(counts(), (std::vector<std::string>{"2", "2", "1"}));
  EXPECT_EQ(One("SELECT count(*) FROM daily_counts WHERE product = 'B'"), "0");
  ExpectHourlyCountsAgreeWithReports();
}

TEST_P(ReportStoreTest, KeepsTheTotalsOverProductsThroughBatchesRetentionPurgesAndTheProbe) {
  auto store = Open();
  // Days on both sides of a month's end (2024-10-31 is day 20027), products sharing kinds.
  constexpr std::int64_t MonthEnd = 20027;
  // The steps build on one another: the numbers expected from retention and the purges count what
  // the earlier batches stored, so a change to one step moves the later ones.
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"a first batch",
       [&] {
         std::vector<IngestReport> batch;
         // A's versions follow each other, B's take turns by day, C names none.
         const auto version = [](const std::string& product, std::int64_t day) {
           // A changes from 1.0 to 1.1 on the month's last day. B has 2 on odd days and 3 on even
           // ones, so deleting early days moves the first day of both its versions.
           if (product == "A") return std::string(day < MonthEnd ? "1.0" : "1.1");
           return std::string(product == "B" ? (day % 2 ? "2" : "3") : "");
         };
         for (const char* product : {"A", "B", "C"}) {
           for (std::int64_t day = MonthEnd - 2; day <= MonthEnd + 2; ++day) {
             const std::string named = version(product, day);
             // Three reports for each product and day: a fixed reason, a typed text and an unknown
             // reason. Over 3 products and 5 days that makes 45.
             for (IngestReport report :
                  {MakeReport(product, "Unstable", "XP", day * MsPerDay),
                   MakeReport(product, "Other: t", "7", day * MsPerDay + 1),
                   MakeReport(product, "Nonsense", "XP", day * MsPerDay + 2)}) {
               batch.push_back(named.empty() ? report : WithVersion(report, named));
             }
           }
         }
         store->StoreBatch(batch);
       }},
      {"a batch adding to the same counts and new ones",
       [&] {
         // A's report raises a count that exists; D is a new product, with one new kind in the
         // following month.
         store->StoreBatch({MakeReport("A", "Unstable", "XP", MonthEnd * MsPerDay + 5),
                            MakeReport("D", "Unstable", "XP", MonthEnd * MsPerDay + 6),
                            MakeReport("D", "Too expensive", "Vista", (MonthEnd + 1) * MsPerDay)});
       }},
      {"a batch in the hours around a day's end",
       [&] {
         // 23:30 and the last millisecond of day 20027 both fall in its hour 23, while 01:00
         // belongs to day 20028, which is also the next month.
         store->StoreBatch(
             {MakeReport("D", "Unstable", "XP", (MonthEnd + 1) * MsPerDay - MsPerHour / 2),
              MakeReport("D", "Unstable", "XP", (MonthEnd + 1) * MsPerDay - 1),
              MakeReport("D", "Other: t", "7", (MonthEnd + 1) * MsPerDay + MsPerHour)});
       }},
      {"the health probe", [&] { EXPECT_TRUE(store->Ping()); }},
      {"a typed text of another Windows version and a new one",
       [&] {
         // The text 't' was stored for A under Windows 7, so with XP it must add to the same row
         // of typed_text_days; 'T.' is a different text with its own key.
         store->StoreBatch({MakeReport("A", "Other: t", "XP", MonthEnd * MsPerDay + 7),
                            MakeReport("A", "Other: T.", "XP", MonthEnd * MsPerDay + 8)});
       }},
      {"retention", [&] { EXPECT_EQ(store->DeleteBefore(MonthEnd - 1), 9); }},
      {"a purge up to a day", [&] { EXPECT_EQ(store->PurgeProduct("B", MonthEnd), 6); }},
      {"a purge of every day", [&] { EXPECT_EQ(store->PurgeProduct("A", std::nullopt), 15); }},
  };
  // Both helpers run after every step, so a derived table that goes wrong is reported under the
  // step that did it.
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    ExpectTotalsAgreeWithDailyCounts();
    ExpectHourlyCountsAgreeWithReports();
  }
  // 45, 3, 3 and 2 reports were stored, 53 in all; 9, 6 and 15 were deleted, which leaves 23.
  EXPECT_EQ(One("SELECT sum(count) FROM daily_totals"), "23");
  EXPECT_EQ(One("SELECT sum(count) FROM hour_totals"), "23");
  // October keeps reports of C and D, and November those of B, C and D.
  EXPECT_EQ(One("SELECT count(DISTINCT month) FROM monthly_totals"), "2");
  // B's days up to the month's end went by the purge: its versions' first days moved on.
  EXPECT_EQ(backend_->Query("SELECT product, version, first_day, count FROM product_versions "
                            "ORDER BY product, version"),
            (std::vector<Row>{{"B", "2", std::to_string(MonthEnd + 2), "3"},
                              {"B", "3", std::to_string(MonthEnd + 1), "3"},
                              {"C", "", std::to_string(MonthEnd - 1), "12"},
                              {"D", "", std::to_string(MonthEnd), "5"}}));
}

TEST_P(ReportStoreTest, KeepsProductAndVersionApartAndTheCodeAsItWasSent) {
  auto store = Open();
  // The code joins product and version with an underscore, so it cannot be put together again from
  // the two with a blank between them, and the bytes must be kept.
  IngestReport underscored = MakeReport("Velmora_Studio", "Unstable", "XP", Noon + 1);
  underscored.productRaw = "Velmora_Studio_v3";
  underscored.version = "v3";
  store->StoreBatch({WithVersion(MakeReport("Velmora Studio", "Other: slow", "XP", Noon), "2.4.1"),
                     underscored, MakeReport("Velmora Studio", "Unstable", "XP", Noon + 2)});
  // The raw bytes only where the code was not product, blank, version.
  EXPECT_EQ(backend_->Query("SELECT product, version, CASE WHEN product_raw IS NULL THEN 'none' "
                            "ELSE " +
                            backend_->Hex("product_raw") + " END FROM reports ORDER BY id"),
            (std::vector<Row>{{"Velmora Studio", "2.4.1", "none"},
                              {"Velmora_Studio", "v3", "56656c6d6f72615f53747564696f5f7633"},
                              {"Velmora Studio", "", "none"}}));
  // The view gives the whole code for the three: put together with a blank for 2.4.1, from the
  // stored bytes for the underscored one, and the bare product where there is no version.
  EXPECT_EQ(
      backend_->Query("SELECT product, version, " + backend_->Hex("product_raw") +
                      " FROM report_texts ORDER BY id"),
      (std::vector<Row>{{"Velmora Studio", "2.4.1", "56656c6d6f72612053747564696f20322e342e31"},
                        {"Velmora_Studio", "v3", "56656c6d6f72615f53747564696f5f7633"},
                        {"Velmora Studio", "", "56656c6d6f72612053747564696f"}}));
  EXPECT_EQ(backend_->Query("SELECT version, count FROM daily_counts ORDER BY product, version"),
            (std::vector<Row>{{"", "1"}, {"2.4.1", "1"}, {"v3", "1"}}));
  EXPECT_EQ(backend_->Query("SELECT product, version, count FROM typed_text_rows"),
            (std::vector<Row>{{"Velmora Studio", "2.4.1", "1"}}));
  ExpectTotalsAgreeWithDailyCounts();
}

// Reports stored before the versions keep their product whole and get no version: the codes of
// that time carry no rule the server knew.
TEST_P(ReportStoreTest, ReportsStoredBeforeVersionsKeepTheirProductAndNameNoVersion) {
  Open()->StoreBatch({MakeReport("Product 2024", "Unstable", "XP", Noon),
                      MakeReport("Product 2024", "Other: slow", "XP", Noon + MsPerDay),
                      MakeReport("B", "Unstable", "7", Noon + 2 * MsPerDay)});
  // Turns the tables back to the schema before versions, with the reports kept, so the next Open
  // has to migrate real rows. The store above was a temporary and is already closed.
  backend_->Execute(SchemaBeforeVersions(GetParam()));
  auto store = Open();
  EXPECT_EQ(backend_->Query("SELECT version FROM schema_version"), (std::vector<Row>{{Newest()}}));
  // "Product 2024" looks like a product and a version but must not be split after the fact.
  EXPECT_EQ(backend_->Query("SELECT product, version FROM reports ORDER BY id"),
            (std::vector<Row>{{"Product 2024", ""}, {"Product 2024", ""}, {"B", ""}}));
  EXPECT_EQ(backend_->Query("SELECT product, version, first_day, count FROM product_versions "
                            "ORDER BY product"),
            (std::vector<Row>{{"B", "", std::to_string(Day + 2), "1"},
                              {"Product 2024", "", std::to_string(Day), "2"}}));
  // A new report whose code reads the same but was split into product and version. It must get a
  // typed text row of its own and not join the one of the older, unsplit product.
  store->StoreBatch({WithVersion(MakeReport("Product", "Other: slow", "XP", Noon), "2024")});
  EXPECT_EQ(One("SELECT count(*) FROM typed_text_rows WHERE text = 'slow'"), "2");
  ExpectTotalsAgreeWithDailyCounts();
}

// The parameter chooses the backend in SetUp and also ends the test's name, so a failure shows
// which database it happened on.
INSTANTIATE_TEST_SUITE_P(Backends, ReportStoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& row) { return std::string(row.param); });

}  // namespace
}  // namespace stats::testing
