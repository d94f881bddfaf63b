// Bytes on disk per stored report, for a short reason, a 1 KB typed text and the longest report
// the ingest takes ("Other: " and 65,534 typed bytes), in ASCII and in bytes that decode to three
// UTF-8 bytes each (the ASCII texts are random letters, which compress about as little as
// typed texts do). Every report has a text of its own (the worst case for typed_texts, which
// groups identical ones). SQLite: the file's growth after a truncating checkpoint (the file in
// the working directory); PostgreSQL (STATS_BENCH_POSTGRESQL=URI, a database of its own: the
// tables are emptied): the growth of pg_total_relation_size over the store's tables.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PgConnection.h"
#include "ReportStore.h"
#include "SqliteDatabase.h"

namespace stats {
namespace {

struct ReportKind {
  const char* name;
  std::size_t typedBytes;  // 0: a reason of the seven
  char typedByte;          // the byte the typed text is made of; 0: random letters and digits
  int reports;
};

constexpr ReportKind Kinds[] = {
    {"short reason", 0, 0, 20000},
    {"1 KB typed text", 1024, 0, 4000},
    {"longest, ASCII", 65534, 0, 200},
    {"longest, 0x80 bytes", 65534, '\x80', 200},
};

// One report of `kind`; `index` makes its typed text unlike any other.
IngestReport MakeReport(const ReportKind& kind, int index) {
  IngestReport report;
  report.productRaw = report.product = "Product" + std::to_string(index % 5);
  report.osRaw = report.os = "Windows 10 (10.0.19045)";
  report.receivedAtMs = 1700000000000 + std::int64_t{index} * 1000;
  if (kind.typedBytes == 0) {
    report.reasonRaw = report.reasonText = "Too expensive";
    report.reason = Reason::TooExpensive;
    return report;
  }
  std::string typed = std::to_string(index) + " ";
  // Letters that PostgreSQL's compression cannot squeeze much, as typed texts are.
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .";
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(index);
  while (typed.size() < kind.typedBytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    typed += kind.typedByte ? kind.typedByte : alphabet[state % 64];
  }
  report.reasonRaw = "Other: " + typed;
  std::string decoded;
  for (char byte : typed)
    decoded += byte == '\x80' ? std::string("\xE2\x82\xAC") : std::string(1, byte);
  report.typedText = decoded;
  report.reasonText = "Other: " + decoded;
  report.reason = Reason::Other;
  return report;
}

std::size_t RawBytes(const IngestReport& report) {
  return report.productRaw.size() + report.reasonRaw.size() + report.osRaw.size();
}

void StoreAll(ReportStore& store, const ReportKind& kind) {
  std::vector<IngestReport> batch;
  for (int i = 0; i < kind.reports; ++i) {
    batch.push_back(MakeReport(kind, i));
    if (batch.size() == 100 || i + 1 == kind.reports) {
      store.StoreBatch(batch);
      batch.clear();
    }
  }
}

std::int64_t SqliteFileBytes(const std::string& path) {
  {
    SqliteDatabase db(path);
    db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

void Print(const char* backend, const ReportKind& kind, std::int64_t bytes) {
  const IngestReport sample = MakeReport(kind, kind.reports / 2);
  const double perReport = static_cast<double>(bytes) / kind.reports;
  const double goal = 2.0 * static_cast<double>(RawBytes(sample)) + 200;
  std::printf("%-10s  %-20s  raw %6zu B  on disk %9.0f B/report  (%.2f x raw; goal %.0f: %s)\n",
              backend, kind.name, RawBytes(sample), perReport,
              perReport / static_cast<double>(RawBytes(sample)), goal,
              perReport <= goal ? "met" : "missed");
}

void Sqlite() {
  for (const ReportKind& kind : Kinds) {
    const std::string path = "disk-per-report-bench.db";
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    std::int64_t empty = 0;
    {
      const auto store = OpenReportStore("sqlite:" + path);
      empty = SqliteFileBytes(path);
      StoreAll(*store, kind);
    }
    Print("SQLite", kind, SqliteFileBytes(path) - empty);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  }
}

std::int64_t PostgresBytes(PgConnection& db) {
  return db
      .Exec(
          "SELECT sum(pg_total_relation_size(c.oid))::bigint FROM pg_class c "
          "JOIN pg_namespace n ON n.oid = c.relnamespace "
          "WHERE n.nspname = current_schema() AND c.relkind = 'r'")
      .Int(0, 0);
}

void Postgres(const std::string& uri) {
  for (const ReportKind& kind : Kinds) {
    const auto store = OpenReportStore(uri);
    PgConnection db(uri);
    db.Exec("TRUNCATE reports, daily_counts, typed_texts, product_days, monthly_counts");
    const std::int64_t empty = PostgresBytes(db);
    try {
      StoreAll(*store, kind);
    } catch (const StoreUnavailable& error) {
      std::printf("PostgreSQL  %-20s  not stored: %s\n", kind.name, error.what());
      continue;
    }
    db.Exec("VACUUM");
    Print("PostgreSQL", kind, PostgresBytes(db) - empty);
  }
}

}  // namespace
}  // namespace stats

int main() {
  try {
    stats::Sqlite();
    const char* uri = std::getenv("STATS_BENCH_POSTGRESQL");
    if (uri && *uri) {
      stats::Postgres(uri);
    } else {
      std::printf("PostgreSQL: skipped, STATS_BENCH_POSTGRESQL is not set\n");
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "disk_per_report_benchmark: %s\n", error.what());
    return 1;
  }
  return 0;
}
