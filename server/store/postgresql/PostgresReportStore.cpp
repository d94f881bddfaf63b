#include "PostgresReportStore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "PgArray.h"
#include "Reason.h"
#include "SearchKey.h"
#include "Sha256.h"
#include "UtcDay.h"

namespace stats {
namespace {

// One statement stores the batch: the reports come as nine arrays, the counts (by product, day,
// reason and OS; by product and day; by product, month, reason and OS; and over every product by
// day, reason and OS and by month, reason and OS) and texts are grouped from what was inserted
// and upserted in their key order. Data-modifying parts of one statement run once each and
// commit together.
// A typed text's key is the first 16 bytes of the SHA-256 of its UTF-8 bytes, which are the
// reason text's after "Other: " (the raw bytes where no decoded text is kept: they are the same).
// The search keys come with the batch ($10, $11: each typed text's key and search key, once per
// text), folded by the program (SearchKey), which PostgreSQL's own functions cannot do alike.
constexpr const char* StoreBatchSql = R"sql(
WITH batch AS (
  SELECT * FROM unnest($1::bigint[], $2::integer[], $3::text[], $4::integer[], $5::text[],
                       $6::bytea[], $7::text[], $8::bytea[], $9::bytea[])
    AS b (received_at, day, product, reason, os, reason_raw, reason_text, product_raw, os_raw)
), inserted AS (
  INSERT INTO reports (received_at, day, product, reason, os, reason_raw, reason_text,
                       product_raw, os_raw)
  SELECT * FROM batch
  RETURNING id, day, product, reason, os,
    CASE WHEN reason = 6 THEN substring(sha256(substring(
      coalesce(convert_to(reason_text, 'UTF8'), reason_raw) FROM 8)) FROM 1 FOR 16) END AS text_key
), counts AS (
  INSERT INTO daily_counts AS c (product, day, reason, os, count)
  SELECT product, day, coalesce(reason, -1), os, count(*) FROM inserted
  GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4
  ON CONFLICT (product, day, reason, os) DO UPDATE SET count = c.count + excluded.count
), days AS (
  INSERT INTO product_days AS d (product, day, count)
  SELECT product, day, count(*) FROM inserted
  GROUP BY 1, 2 ORDER BY 1, 2
  ON CONFLICT (product, day) DO UPDATE SET count = d.count + excluded.count
), months AS (
  INSERT INTO monthly_counts AS m (product, month, reason, os, count)
  SELECT product, day - extract(day FROM DATE '1970-01-01' + day)::integer + 1,
         coalesce(reason, -1), os, count(*) FROM inserted
  GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4
  ON CONFLICT (product, month, reason, os) DO UPDATE SET count = m.count + excluded.count
), day_totals AS (
  INSERT INTO daily_totals AS dt (day, reason, os, count)
  SELECT day, coalesce(reason, -1), os, count(*) FROM inserted
  GROUP BY 1, 2, 3 ORDER BY 1, 2, 3
  ON CONFLICT (day, reason, os) DO UPDATE SET count = dt.count + excluded.count
), month_totals AS (
  INSERT INTO monthly_totals AS mt (month, reason, os, count)
  SELECT day - extract(day FROM DATE '1970-01-01' + day)::integer + 1,
         coalesce(reason, -1), os, count(*) FROM inserted
  GROUP BY 1, 2, 3 ORDER BY 1, 2, 3
  ON CONFLICT (month, reason, os) DO UPDATE SET count = mt.count + excluded.count
)
INSERT INTO typed_texts AS t (product, day, os, text_key, count, last_id, search_key)
SELECT i.product, i.day, i.os, i.text_key, count(*), max(i.id), min(k.search_key)
FROM inserted AS i
JOIN unnest($10::bytea[], $11::text[]) AS k (text_key, search_key) ON k.text_key = i.text_key
GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4
ON CONFLICT (product, day, os, text_key)
DO UPDATE SET count = t.count + excluded.count, last_id = greatest(t.last_id, excluded.last_id)
)sql";

// The one prepared statement, the batch's.
constexpr const char* PreparedName = "store_batch";

constexpr const char* DeleteBeforeSql = R"sql(
WITH r AS (DELETE FROM reports WHERE day < $1 RETURNING 1),
     c AS (DELETE FROM daily_counts WHERE day < $1),
     t AS (DELETE FROM typed_texts WHERE day < $1)
SELECT count(*) FROM r
)sql";

constexpr const char* PurgeProductSql = R"sql(
WITH r AS (DELETE FROM reports WHERE product = $1 AND day <= $2 RETURNING 1),
     c AS (DELETE FROM daily_counts WHERE product = $1 AND day <= $2),
     t AS (DELETE FROM typed_texts WHERE product = $1 AND day <= $2)
SELECT count(*) FROM r
)sql";

}  // namespace

namespace {

PgConnection ConnectFirst(const std::string& uri) {
  try {
    return PgConnection(uri);
  } catch (const PgError& error) {
    throw std::runtime_error(error.what());
  }
}

}  // namespace

PostgresReportStore::PostgresReportStore(const std::string& uri) : connection_(ConnectFirst(uri)) {
  MigratePostgresql(connection_);
}

PgConnection& PostgresReportStore::Connection() {
  if (lost_ || !connection_.IsOpen()) {
    try {
      connection_.Reconnect();
      lost_ = false;
    } catch (const PgError& error) {
      throw StoreUnavailable(error.what());
    }
  }
  return connection_;
}

PgResult PostgresReportStore::Run(const char* what, const std::string& sql,
                                  const std::vector<PgParam>& params, bool prepared) {
  PgConnection& connection = Connection();
  try {
    if (!prepared) return connection.Exec(sql, params);
    // Prepared once a connection: the statement is long, and planning it for each batch would
    // cost more than a small batch's inserts.
    if (preparedGeneration_ != connection.Generation()) {
      connection.Prepare(PreparedName, sql);
      preparedGeneration_ = connection.Generation();
    }
    return connection.ExecPrepared(PreparedName, params);
  } catch (const PgError& error) {
    // libpq may still call a connection good that the server has ended; the next call must
    // connect again rather than fail on it once more.
    if (error.ConnectionLost()) lost_ = true;
    throw StoreUnavailable(std::string("cannot ") + what + ": " + error.what());
  }
}

void PostgresReportStore::StoreBatch(const std::vector<IngestReport>& reports) {
  if (reports.empty()) return;
  std::array<PgArrayBuilder, 11> columns;
  std::map<std::string, std::string> searchKeys;  // text key -> search key, once per text
  for (const IngestReport& report : reports) {
    if (report.reason == Reason::Other) {
      // The typed text as report_texts derives it: the reason text after "Other: ".
      const std::string typed =
          report.reasonText.substr(std::min<std::size_t>(7, report.reasonText.size()));
      std::string textKey = TypedTextKey(typed);
      if (searchKeys.find(textKey) == searchKeys.end())
        searchKeys.emplace(std::move(textKey), SearchKey(typed));
    }
    columns[0].AddInt(report.receivedAtMs);
    columns[1].AddInt(DayOfMs(report.receivedAtMs));
    columns[2].AddText(report.product);
    columns[3].AddOptionalInt(report.reason
                                  ? std::optional<std::int64_t>(static_cast<int>(*report.reason))
                                  : std::nullopt);
    columns[4].AddText(report.os);
    columns[5].AddBytea(report.reasonRaw);
    // Each text once: a decoded text that is its raw bytes (pure ASCII) is not kept again, and
    // the typed text is the reason text after "Other: " (see report_texts).
    if (report.reasonText == report.reasonRaw) {
      columns[6].AddNull();
    } else {
      columns[6].AddText(report.reasonText);
    }
    if (report.productRaw == report.product) {
      columns[7].AddNull();
    } else {
      columns[7].AddBytea(report.productRaw);
    }
    if (report.osRaw == report.os) {
      columns[8].AddNull();
    } else {
      columns[8].AddBytea(report.osRaw);
    }
  }
  for (const auto& [textKey, searchKey] : searchKeys) {
    columns[9].AddBytea(textKey);
    columns[10].AddText(searchKey);
  }
  std::array<std::string, 11> texts;
  std::vector<PgParam> params;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    texts[i] = columns[i].Take();
    params.push_back(PgParam{texts[i], false});
  }
  Run("store reports", StoreBatchSql, params, true);
}

std::int64_t PostgresReportStore::DeleteBefore(std::int64_t day) {
  const std::string dayText = std::to_string(day);
  return Run("delete old reports", DeleteBeforeSql, {PgParam{dayText, false}}).Int(0, 0);
}

std::int64_t PostgresReportStore::PurgeProduct(const std::string& product,
                                               std::optional<std::int64_t> untilDay) {
  // Without a last day every day is taken: the largest day the integer column holds.
  constexpr std::int64_t lastDay = std::numeric_limits<std::int32_t>::max();
  const std::string dayText = std::to_string(std::min(untilDay.value_or(lastDay), lastDay));
  return Run("purge reports", PurgeProductSql, {PgParam{product, false}, PgParam{dayText, false}})
      .Int(0, 0);
}

bool PostgresReportStore::Ping() {
  try {
    // A standby answers but takes no writes.
    return Run("ask the database", "SELECT NOT pg_is_in_recovery()", {}).Value(0, 0) == "t";
  } catch (const StoreUnavailable&) {
    return false;
  }
}

}  // namespace stats
