#include "SqliteReportStore.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "BatchAggregates.h"
#include "ProductCode.h"
#include "Reason.h"
#include "SearchKey.h"
#include "Sha256.h"
#include "SqliteHourlyCounts.h"
#include "SqliteLogWriteBuffer.h"
#include "SqliteRollups.h"
#include "SqliteRowsUpsert.h"
#include "UtcDay.h"

namespace stats {

namespace {

enum class BoundAs { Text, Blob };

// Binds `value`, or NULL when it holds the same bytes as `derivable` (which the row keeps).
void BindUnlessSame(SqliteStatement& statement, int index, const std::string& value,
                    const std::string& derivable, BoundAs as) {
  if (value == derivable) {
    statement.BindNull(index);
  } else if (as == BoundAs::Text) {
    statement.BindText(index, value);
  } else {
    statement.BindBlob(index, value);
  }
}

}  // namespace

struct SqliteReportStore::Statements {
  explicit Statements(SqliteDatabase& db)
      : begin(db, "BEGIN IMMEDIATE"),
        commit(db, "COMMIT"),
        insertReport(db,
                     "INSERT INTO reports (received_at, day, product, reason, os, reason_raw, "
                     "reason_text, product_raw, os_raw, code_page, version) VALUES (?, ?, ?, ?, "
                     "?, ?, ?, ?, ?, (SELECT id FROM code_pages WHERE name = ?10), ?11)"),
        insertCodePage(db,
                       "INSERT INTO code_pages (name) VALUES (?) ON CONFLICT (name) DO NOTHING"),
        counts(db, "INSERT INTO daily_counts (product, day, reason, os, version, count)", 6,
               "ON CONFLICT (product, day, reason, os, version) "
               "DO UPDATE SET count = count + excluded.count"),
        versions(db, "INSERT INTO product_versions (product, version, first_day, count)", 4,
                 "ON CONFLICT (product, version) DO UPDATE SET count = count + excluded.count, "
                 "first_day = min(first_day, excluded.first_day)"),
        dayTotals(db, "INSERT INTO daily_totals (day, reason, os, count)", 4,
                  "ON CONFLICT (day, reason, os) DO UPDATE SET count = count + excluded.count"),
        monthTotals(db, "INSERT INTO monthly_totals (month, reason, os, count)", 4,
                    "ON CONFLICT (month, reason, os) DO UPDATE SET count = count + excluded.count"),
        texts(db,
              "INSERT INTO typed_texts (product, day, os, text_key, count, last_id, search_key, "
              "version)",
              8,
              "ON CONFLICT (product, day, os, text_key, version) "
              "DO UPDATE SET count = count + excluded.count, "
              "last_id = max(last_id, excluded.last_id)"),
        noAnswerDays(db, "INSERT INTO no_answer_days (product, day, os, version, count)", 5,
                     "ON CONFLICT (product, day, os, version) "
                     "DO UPDATE SET count = count + excluded.count"),
        noAnswerHours(db, "INSERT INTO no_answer_hours (product, hour, os, version, count)", 5,
                      "ON CONFLICT (product, hour, os, version) "
                      "DO UPDATE SET count = count + excluded.count"),
        hourly(db),
        rollups(db) {}

  SqliteStatement begin, commit, insertReport, insertCodePage;
  SqliteRowsUpsert counts, versions, dayTotals, monthTotals, texts, noAnswerDays, noAnswerHours;
  SqliteHourlyCounts hourly;
  SqliteRollups rollups;
};

SqliteReportStore::SqliteReportStore(const std::string& path, const StoreOptions& options)
    : path_(path),
      openOptions_{false, options.sqliteSynchronousFull, options.sqliteBusyTimeout},
      checkpointer_(std::make_unique<SqliteCheckpointer>(path, openOptions_)),
      journalSizeLimit_(options.sqliteJournalSizeLimit),
      walTruncateBytes_(options.sqliteWalTruncateBytes) {
  // The writer's own connection gathers each commit's writes into the log into one (the
  // checkpointer, which copied the options above, and the readers keep the default VFS). Only
  // under FULL, where every commit syncs the log before it is published.
  if (openOptions_.synchronousFull) openOptions_.vfs = LogWriteBufferVfs();
  Open();
  // Only the first open creates the file. When it is gone later (its file system unmounted
  // under the server), a new empty database in its place would take reports that nobody finds;
  // the store fails until the file is back.
  openOptions_.create = false;
}

SqliteReportStore::~SqliteReportStore() { Close(); }

void SqliteReportStore::Open() {
  db_.emplace(path_, openOptions_);
  checkpointer_->Watch(db_->Handle());
  try {
    // Without a limit the log keeps the size of its largest moment for good (a slow reader once
    // made it hundreds of MB); with one, each restart of the log cuts it back.
    db_->Exec(("PRAGMA journal_size_limit = " + std::to_string(journalSizeLimit_)).c_str());
    MigrateSqlite(*db_);
    statements_ = std::make_unique<Statements>(*db_);
  } catch (...) {
    db_.reset();
    throw;
  }
}

void SqliteReportStore::Close() {
  // The statements first: a connection with statements left is not closed by SQLite.
  statements_.reset();
  db_.reset();
}

bool SqliteErrorNeedsNewConnection(int code) {
  switch (code & 0xFF) {
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
      return true;
    default:
      return false;
  }
}

// Opens the connection again when the last one was given up; runs `work` between
// BEGIN IMMEDIATE and COMMIT; on any failure rolls back (when SQLite has not already done so),
// so that the next call starts clean, and throws StoreUnavailable that says what failed (other
// exceptions pass on as they are).
template <typename Work>
auto SqliteReportStore::InTransaction(const char* what, Work work) {
  // SQLite rolls back by itself after some errors (a full disk, an I/O error); only an open
  // transaction is rolled back here. A failing ROLLBACK leaves nothing to do: the connection
  // then has no transaction either.
  const auto rollBack = [this] {
    if (db_ && !sqlite3_get_autocommit(db_->Handle())) {
      sqlite3_exec(db_->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
  };
  try {
    if (!db_) Open();
    statements_->begin.Run();
    auto result = work();
    statements_->commit.Run();
    return result;
  } catch (const SqliteError& error) {
    rollBack();
    if (SqliteErrorNeedsNewConnection(error.Code())) Close();
    throw StoreUnavailable(std::string("cannot ") + what + ": " + error.what());
  } catch (const std::runtime_error& error) {
    // Only Open throws these (a migration that failed while opening again): the connection
    // is not there, and the next call tries again.
    rollBack();
    Close();
    throw StoreUnavailable(std::string("cannot ") + what + ": " + error.what());
  } catch (...) {
    rollBack();
    throw;
  }
}

void SqliteReportStore::StoreBatch(const std::vector<IngestReport>& reports) {
  if (reports.empty()) return;
  InTransaction("store reports", [&] {
    WriteReports(reports);
    return true;
  });
}

void SqliteReportStore::WriteReports(const std::vector<IngestReport>& reports) {
  std::vector<std::int64_t> ids;
  ids.reserve(reports.size());
  SqliteStatement& insert = statements_->insertReport;
  // Each code page's name is added once a batch, not once a report that has it.
  std::vector<std::string_view> codePages;
  for (const IngestReport& report : reports) {
    insert.BindInt(1, report.receivedAtMs);
    insert.BindInt(2, DayOfMs(report.receivedAtMs));
    insert.BindText(3, report.product);
    if (report.reason) {
      insert.BindInt(4, static_cast<int>(*report.reason));
    } else {
      insert.BindNull(4);
    }
    insert.BindText(5, report.os);
    insert.BindBlob(6, report.reasonRaw);
    // Each text once: a decoded text that is its raw bytes (pure ASCII) is not kept again, and
    // the typed text is the reason text after "Other: " (see report_texts).
    BindUnlessSame(insert, 7, report.reasonText, report.reasonRaw, BoundAs::Text);
    BindUnlessSame(insert, 8, report.productRaw, CodeOfProduct(report), BoundAs::Blob);
    BindUnlessSame(insert, 9, report.osRaw, report.os, BoundAs::Blob);
    if (report.codePage.empty()) {
      insert.BindNull(10);
    } else {
      if (std::find(codePages.begin(), codePages.end(), report.codePage) == codePages.end()) {
        codePages.push_back(report.codePage);
        statements_->insertCodePage.BindText(1, report.codePage);
        statements_->insertCodePage.Run();
      }
      insert.BindText(10, report.codePage);
    }
    insert.BindText(11, report.version);
    insert.Run();
    ids.push_back(sqlite3_last_insert_rowid(db_->Handle()));
  }
  const BatchAggregates aggregates = AggregateBatch(reports, ids);
  SqliteRowsUpsert& counts = statements_->counts;
  counts.Begin(aggregates.dailyCounts.size());
  for (const auto& [key, reportCount] : aggregates.dailyCounts) {
    const auto& [product, day, reason, os, version] = key;
    counts.Text(product).Int(day).Int(reason).Text(os).Text(version).Int(reportCount).EndRow();
  }
  statements_->rollups.AddDailyCounts(aggregates);
  SqliteRowsUpsert& versions = statements_->versions;
  versions.Begin(aggregates.productVersions.size());
  for (const auto& [key, versionCount] : aggregates.productVersions) {
    versions.Text(key.first).Text(key.second).Int(versionCount.firstDay).Int(versionCount.count);
    versions.EndRow();
  }
  // The reports without an answer from the batch's sums: a trigger on each report cost a third
  // of the rate of large batches (docs/server-benchmarks.md, section 19).
  for (auto [upsert, rows] : {std::pair{&statements_->noAnswerDays, &aggregates.noAnswerDays},
                              std::pair{&statements_->noAnswerHours, &aggregates.noAnswerHours}}) {
    upsert->Begin(rows->size());
    for (const auto& [key, reportCount] : *rows) {
      const auto& [product, dayOrHour, os, version] = key;
      upsert->Text(product).Int(dayOrHour).Text(os).Text(version).Int(reportCount).EndRow();
    }
  }
  // The totals over every product from the batch's own sums rather than by a trigger on each
  // daily count: a batch of many products then adds to a row per day, reason and OS once
  // (deletions take them off by trigger, see 0005_totals_over_products.sql).
  SqliteRowsUpsert& dayTotals = statements_->dayTotals;
  SqliteRowsUpsert& monthTotals = statements_->monthTotals;
  dayTotals.Begin(aggregates.dailyTotals.size());
  monthTotals.Begin(aggregates.dailyTotals.size());
  for (const auto& [key, reportCount] : aggregates.dailyTotals) {
    const auto& [day, reason, os] = key;
    dayTotals.Int(day).Int(reason).Text(os).Int(reportCount).EndRow();
    monthTotals.Int(MonthStart(day)).Int(reason).Text(os).Int(reportCount).EndRow();
  }
  SqliteRowsUpsert& texts = statements_->texts;
  texts.Begin(aggregates.typedTexts.size());
  statements_->rollups.BeginTypedTexts(aggregates.typedTexts.size());
  for (const auto& [key, textCount] : aggregates.typedTexts) {
    const auto& [product, day, os, typed, version] = key;
    const std::string textKey = TypedTextKey(typed);
    // Folded for every row of the batch, also where the text is stored already and the key is
    // not written again: asking first would cost a read per text.
    const std::string searchKey = SearchKey(typed);
    texts.Text(product).Int(day).Text(os).Blob(textKey).Int(textCount.count);
    texts.Int(textCount.lastId).Text(searchKey).Text(version).EndRow();
    statements_->rollups.AddTypedText(product, day, textKey, textCount.count, textCount.lastId,
                                      searchKey);
  }
  statements_->hourly.Add(reports);
}

std::int64_t SqliteReportStore::DeleteRows(const std::vector<std::string>& statements,
                                           const std::function<void(SqliteStatement&)>& bind) {
  std::int64_t first = 0;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    SqliteStatement statement(*db_, statements[i].c_str());
    bind(statement);
    statement.Run();
    if (i == 0) first = sqlite3_changes64(db_->Handle());
  }
  return first;
}

std::int64_t SqliteReportStore::DeleteBefore(std::int64_t day) {
  return InTransaction("delete old reports", [&] {
    // The hours of the days before `day` are those before its first hour.
    return DeleteRows(
        {"DELETE FROM reports WHERE day < ?1", "DELETE FROM daily_counts WHERE day < ?1",
         "DELETE FROM typed_texts WHERE day < ?1",
         "DELETE FROM hourly_counts WHERE hour < ?1 * 24"},
        [&](SqliteStatement& statement) { statement.BindInt(1, day); });
  });
}

std::int64_t SqliteReportStore::PurgeProduct(const std::string& product,
                                             std::optional<std::int64_t> untilDay) {
  return InTransaction("purge reports", [&] {
    // Without a last day every day is taken: the largest day a 64-bit integer holds.
    const std::int64_t lastDay = untilDay.value_or(INT64_MAX);
    const std::int64_t purged =
        DeleteRows({"DELETE FROM reports WHERE product = ? AND day <= ?",
                    "DELETE FROM daily_counts WHERE product = ? AND day <= ?",
                    "DELETE FROM typed_texts WHERE product = ? AND day <= ?"},
                   [&](SqliteStatement& statement) {
                     statement.BindText(1, product);
                     statement.BindInt(2, lastDay);
                   });
    // The hours up to the last day's end: those before the next day's first hour (all of them
    // without a last day).
    const std::int64_t hourBefore = untilDay ? (*untilDay + 1) * 24 : INT64_MAX;
    DeleteRows({"DELETE FROM hourly_counts WHERE product = ? AND hour < ?"},
               [&](SqliteStatement& statement) {
                 statement.BindText(1, product);
                 statement.BindInt(2, hourBefore);
               });
    return purged;
  });
}

void SqliteReportStore::Tidy() {
  const auto now = std::chrono::steady_clock::now();
  if (!db_ || now < nextTidy_) return;
  nextTidy_ = now + std::chrono::seconds(1);
  std::error_code error;
  const auto wal = std::filesystem::file_size(path_ + "-wal", error);
  if (error || wal <= static_cast<std::uintmax_t>(walTruncateBytes_)) return;
  // No waiting for readers: a reader in the log makes the checkpoint copy what it can and give
  // up with SQLITE_BUSY at once instead of holding the writer (and the reports behind it) for
  // the busy timeout. Its result needs no handling: a busy log is truncated at a later quiet
  // moment, and an I/O error or a full disk fails the next batch, which reports it.
  sqlite3_busy_timeout(db_->Handle(), 0);
  sqlite3_wal_checkpoint_v2(db_->Handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  const auto timeout = openOptions_.busyTimeout.count();
  sqlite3_busy_timeout(db_->Handle(), static_cast<int>(std::min<std::int64_t>(timeout, 1 << 30)));
}

bool SqliteReportStore::Ping() {
  // Taking the write lock alone says too little: a transaction that changes nothing commits
  // without touching the disk, and so does a single small write into the space a failed batch
  // left in the log; both pass on a full disk. So the probe writes what a batch of one report
  // writes (a row in each table and its indexes) and deletes it again in the same transaction:
  // the commit appends as many pages to the log and syncs it, and leaves nothing behind. Its
  // product name holds a NUL byte, which no report can have (the ingest refuses it), so the
  // rows of that name in every table that has products are the probe's and nothing else.
  static const std::string product("\0probe", 6);
  IngestReport probe;
  probe.product = probe.productRaw = product;
  probe.reasonText = probe.reasonRaw = "Other: probe";
  probe.reason = Reason::Other;
  probe.typedText = "probe";
  probe.os = probe.osRaw = "probe";
  probe.receivedAtMs = 0;
  try {
    InTransaction("write to the database", [&] {
      WriteReports({probe});
      std::vector<std::string> deletes;
      {
        SqliteStatement withProducts(*db_,
                                     "SELECT m.name FROM sqlite_schema AS m, "
                                     "pragma_table_info(m.name) AS c "
                                     "WHERE m.type = 'table' AND c.name = 'product'");
        while (withProducts.Step()) {
          deletes.push_back("DELETE FROM \"" + std::string(withProducts.ColumnText(0)) +
                            "\" WHERE product = ?");
        }
      }
      DeleteRows(deletes, [&](SqliteStatement& statement) { statement.BindText(1, product); });
      return true;
    });
    return true;
  } catch (const StoreUnavailable&) {
    return false;
  }
}

}  // namespace stats

namespace stats {
namespace {

constexpr const char* RedecodeWhere = " WHERE (?1 IS NULL OR product = ?1) AND day >= ?2";

void BindFilter(SqliteStatement& statement, const RedecodeFilter& filter) {
  if (filter.product) {
    statement.BindText(1, *filter.product);
  } else {
    statement.BindNull(1);
  }
  statement.BindInt(2, filter.sinceDay);
}

// The typed text of a reason text: what follows "Other: ".
std::string_view TypedPart(std::string_view reasonText) {
  return reasonText.substr(std::min<std::size_t>(7, reasonText.size()));
}

}  // namespace

std::int64_t SqliteReportStore::CountReports(const RedecodeFilter& filter) {
  return InTransaction("count reports", [&] {
    SqliteStatement count(*db_,
                          (std::string("SELECT count(*) FROM reports") + RedecodeWhere).c_str());
    BindFilter(count, filter);
    count.Step();
    return count.ColumnInt(0);
  });
}

std::vector<StoredRawReport> SqliteReportStore::ReadRawReports(const RedecodeFilter& filter,
                                                               std::int64_t afterId,
                                                               std::size_t limit) {
  return InTransaction("read reports", [&] {
    SqliteStatement read(
        *db_, (std::string("SELECT id, product_raw, reason_raw, os_raw FROM report_texts") +
               RedecodeWhere + " AND id > ?3 ORDER BY id LIMIT ?4")
                  .c_str());
    BindFilter(read, filter);
    read.BindInt(3, afterId);
    read.BindInt(4, static_cast<std::int64_t>(limit));
    std::vector<StoredRawReport> rows;
    while (read.Step()) {
      rows.push_back({read.ColumnInt(0), std::string(read.ColumnText(1)),
                      std::string(read.ColumnText(2)), std::string(read.ColumnText(3))});
    }
    return rows;
  });
}

void SqliteReportStore::WriteRedecoded(const std::vector<RedecodedReport>& reports) {
  if (reports.empty()) return;
  InTransaction("write decoded texts", [&] {
    SqliteStatement read(*db_,
                         "SELECT product, day, os, reason, coalesce(reason_text, CAST(reason_raw "
                         "AS TEXT)), reason_raw FROM reports WHERE id = ?");
    SqliteStatement update(*db_,
                           "UPDATE reports SET reason_text = ?2, code_page = (SELECT id FROM "
                           "code_pages WHERE name = ?3) WHERE id = ?1");
    // The typed texts of a product, day and Windows version whose text changed are counted
    // again from their reports.
    std::set<std::tuple<std::string, std::int64_t, std::string>> groups;
    for (const RedecodedReport& report : reports) {
      read.BindInt(1, report.id);
      if (!read.Step()) {
        read.Reset();
        continue;  // deleted since it was read (retention, a purge): nothing to decode
      }
      const std::string reasonRaw(read.ColumnText(5));
      if (!read.ColumnIsNull(3) && read.ColumnInt(3) == static_cast<int>(Reason::Other) &&
          TypedTextKey(TypedPart(read.ColumnText(4))) !=
              TypedTextKey(TypedPart(report.reasonText))) {
        groups.emplace(std::string(read.ColumnText(0)), read.ColumnInt(1),
                       std::string(read.ColumnText(2)));
      }
      read.Reset();
      if (!report.codePage.empty()) {
        statements_->insertCodePage.BindText(1, report.codePage);
        statements_->insertCodePage.Run();
      }
      update.BindInt(1, report.id);
      BindUnlessSame(update, 2, report.reasonText, reasonRaw, BoundAs::Text);
      if (report.codePage.empty()) {
        update.BindNull(3);
      } else {
        update.BindText(3, report.codePage);
      }
      update.Run();
    }
    SqliteStatement clear(*db_, "DELETE FROM typed_texts WHERE product = ? AND day = ? AND os = ?");
    SqliteStatement texts(*db_,
                          "SELECT id, coalesce(reason_text, CAST(reason_raw AS TEXT)), version "
                          "FROM reports WHERE product = ? AND day = ? AND os = ? AND reason = 6");
    SqliteRowsUpsert& upsert = statements_->texts;
    for (const auto& [product, day, os] : groups) {
      for (SqliteStatement* statement : {&clear, &texts}) {
        statement->BindText(1, product);
        statement->BindInt(2, day);
        statement->BindText(3, os);
      }
      clear.Run();
      struct Counted {
        std::int64_t count = 0;
        std::int64_t last = 0;
        std::string text;
      };
      std::map<std::pair<std::string, std::string>, Counted> counts;  // by text key and version
      while (texts.Step()) {
        const std::string typed(TypedPart(texts.ColumnText(1)));
        Counted& counted = counts[{TypedTextKey(typed), std::string(texts.ColumnText(2))}];
        ++counted.count;
        counted.last = std::max(counted.last, texts.ColumnInt(0));
        if (counted.count == 1) counted.text = typed;
      }
      texts.Reset();
      upsert.Begin(counts.size());
      statements_->rollups.BeginTypedTexts(counts.size());
      for (const auto& [key, counted] : counts) {
        const std::string searchKey = SearchKey(counted.text);
        upsert.Text(product).Int(day).Text(os).Blob(key.first).Int(counted.count);
        upsert.Int(counted.last).Text(searchKey).Text(key.second).EndRow();
        statements_->rollups.AddTypedText(product, day, key.first, counted.count, counted.last,
                                          searchKey);
      }
    }
    return true;
  });
}

}  // namespace stats
