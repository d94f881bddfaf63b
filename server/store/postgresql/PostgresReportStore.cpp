#include "PostgresReportStore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "PgArray.h"
#include "PostgresDayHours.h"
#include "ProductCode.h"
#include "Reason.h"
#include "ReconnectPause.h"
#include "SearchKey.h"
#include "Sha256.h"
#include "UtcDay.h"

namespace stats {
namespace {

// One statement stores the batch: the reports come as eleven arrays ($1 to $10, the last of them
// the code page names, which become ids into code_pages, and $13 the versions), the counts (by
// product, day, reason, OS and version; by product and version; by product, day, version and
// reason; by product and day; by product, month, reason and OS; and over every product by day,
// reason and OS and by month, reason and OS; the same per UTC hour, 0009_hourly_counts.sql, and per
// UTC day with its 24 hours, 0014_day_hours.sql) and texts are grouped from what was inserted and
// upserted in their key order. Data-modifying parts of one statement run once each and commit
// together. A typed text's key is the first 16 bytes of the SHA-256 of its UTF-8 bytes, which are
// the reason text's after "Other: " (the raw bytes where no decoded text is kept: they are the
// same). The search keys come with the batch ($11, $12: each typed text's key and search key, once
// per text), folded by the program (SearchKey), which PostgreSQL's own functions cannot do alike.
constexpr const char* StoreBatchCountsSql = R"sql(
WITH batch AS (
  SELECT * FROM unnest($1::bigint[], $2::integer[], $3::text[], $4::integer[], $5::text[],
                       $6::bytea[], $7::text[], $8::bytea[], $9::bytea[], $10::text[],
                       $13::text[])
    WITH ORDINALITY
    AS b (received_at, day, product, reason, os, reason_raw, reason_text, product_raw, os_raw,
          code_page_name, version, position)
), new_code_pages AS (
  -- Only names not there yet: an identity would spend a number on every conflict.
  INSERT INTO code_pages (name)
  SELECT DISTINCT code_page_name FROM batch
  WHERE code_page_name IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM code_pages AS p WHERE p.name = batch.code_page_name)
  ON CONFLICT (name) DO NOTHING
  RETURNING id, name
), batch_code_pages AS (
  SELECT id, name FROM new_code_pages
  UNION ALL
  SELECT id, name FROM code_pages WHERE name IN (SELECT code_page_name FROM batch)
), inserted AS (
  INSERT INTO reports (received_at, day, product, reason, os, reason_raw, reason_text,
                       product_raw, os_raw, code_page, version)
  SELECT b.received_at, b.day, b.product, b.reason, b.os, b.reason_raw, b.reason_text,
         b.product_raw, b.os_raw, p.id, b.version
  FROM batch AS b LEFT JOIN batch_code_pages AS p ON p.name = b.code_page_name
  ORDER BY b.position  -- ids in the batch's order, which the join alone does not keep
  RETURNING id, day, product, reason, os, version,
    floor(received_at / 3600000.0)::integer AS hour,
    reason = 6 AND reason_raw = '\x4f746865723a20'::bytea AS no_answer,
    CASE WHEN reason = 6 THEN substring(sha256(substring(
      coalesce(convert_to(reason_text, 'UTF8'), reason_raw) FROM 8)) FROM 1 FOR 16) END AS text_key
), counts AS (
  INSERT INTO daily_counts AS c (product, day, reason, os, version, count)
  SELECT product, day, coalesce(reason, -1), os, version, count(*) FROM inserted
  GROUP BY 1, 2, 3, 4, 5 ORDER BY 1, 2, 3, 4, 5
  ON CONFLICT (product, day, reason, os, version) DO UPDATE SET count = c.count + excluded.count
), versions AS (
  INSERT INTO product_versions AS v (product, version, first_day, count)
  SELECT product, version, min(day), count(*) FROM inserted
  GROUP BY 1, 2 ORDER BY 1, 2
  ON CONFLICT (product, version)
  DO UPDATE SET count = v.count + excluded.count, first_day = least(v.first_day, excluded.first_day)
), version_days AS (
  INSERT INTO version_days AS vd (product, day, version, reason, count)
  SELECT product, day, version, coalesce(reason, -1), count(*) FROM inserted
  GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4
  ON CONFLICT (product, day, version, reason) DO UPDATE SET count = vd.count + excluded.count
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
), hour_counts AS (
  INSERT INTO hourly_counts AS hc (product, hour, reason, os, version, count)
  SELECT product, hour, coalesce(reason, -1), os, version, count(*) FROM inserted
  GROUP BY 1, 2, 3, 4, 5 ORDER BY 1, 2, 3, 4, 5
  ON CONFLICT (product, hour, reason, os, version) DO UPDATE SET count = hc.count + excluded.count
), hour_kind_totals AS (
  INSERT INTO hourly_totals AS ht (hour, reason, os, count)
  SELECT hour, coalesce(reason, -1), os, count(*) FROM inserted
  GROUP BY 1, 2, 3 ORDER BY 1, 2, 3
  ON CONFLICT (hour, reason, os) DO UPDATE SET count = ht.count + excluded.count
), product_hour_counts AS (
  INSERT INTO product_hours AS ph (product, hour, count)
  SELECT product, hour, count(*) FROM inserted
  GROUP BY 1, 2 ORDER BY 1, 2
  ON CONFLICT (product, hour) DO UPDATE SET count = ph.count + excluded.count
), hour_all_totals AS (
  INSERT INTO hour_totals AS a (hour, count)
  SELECT hour, count(*) FROM inserted
  GROUP BY 1 ORDER BY 1
  ON CONFLICT (hour) DO UPDATE SET count = a.count + excluded.count
), no_answer_day_counts AS (
  INSERT INTO no_answer_days AS nd (product, day, os, version, count)
  SELECT product, day, os, version, count(*) FROM inserted WHERE no_answer
  GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4
  ON CONFLICT (product, day, os, version) DO UPDATE SET count = nd.count + excluded.count
), no_answer_hour_counts AS (
  INSERT INTO no_answer_hours AS nh (product, hour, os, version, count)
  SELECT product, hour, os, version, count(*) FROM inserted WHERE no_answer
  GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4
  ON CONFLICT (product, hour, os, version) DO UPDATE SET count = nh.count + excluded.count
)sql";
// The texts, after the days' hours (PostgresDayHours.h) that come between the two parts.
constexpr const char* StoreBatchTextsSql = R"sql(
), text_days AS (
  INSERT INTO typed_text_days AS td (product, day, text_key, count, last_id, search_key)
  SELECT i.product, i.day, i.text_key, count(*), max(i.id), min(k.search_key)
  FROM inserted AS i
  JOIN unnest($11::bytea[], $12::text[]) AS k (text_key, search_key) ON k.text_key = i.text_key
  GROUP BY 1, 2, 3 ORDER BY 1, 2, 3
  ON CONFLICT (product, day, text_key)
  DO UPDATE SET count = td.count + excluded.count, last_id = greatest(td.last_id, excluded.last_id)
)
INSERT INTO typed_texts AS t (product, day, os, text_key, version, count, last_id, search_key)
SELECT i.product, i.day, i.os, i.text_key, i.version, count(*), max(i.id), min(k.search_key)
FROM inserted AS i
JOIN unnest($11::bytea[], $12::text[]) AS k (text_key, search_key) ON k.text_key = i.text_key
GROUP BY 1, 2, 3, 4, 5 ORDER BY 1, 2, 3, 4, 5
ON CONFLICT (product, day, os, text_key, version)
DO UPDATE SET count = t.count + excluded.count, last_id = greatest(t.last_id, excluded.last_id)
)sql";

// The one prepared statement, the batch's.
constexpr const char* PreparedName = "store_batch";

constexpr const char* DeleteBeforeSql = R"sql(
WITH r AS (DELETE FROM reports WHERE day < $1 RETURNING 1),
     c AS (DELETE FROM daily_counts WHERE day < $1),
     t AS (DELETE FROM typed_texts WHERE day < $1),
     h AS (DELETE FROM hourly_counts WHERE hour < $1::bigint * 24)
SELECT count(*) FROM r
)sql";

constexpr const char* PurgeProductSql = R"sql(
WITH r AS (DELETE FROM reports WHERE product = $1 AND day <= $2 RETURNING 1),
     c AS (DELETE FROM daily_counts WHERE product = $1 AND day <= $2),
     t AS (DELETE FROM typed_texts WHERE product = $1 AND day <= $2),
     h AS (DELETE FROM hourly_counts WHERE product = $1 AND hour < ($2::bigint + 1) * 24)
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

PostgresReportStore::PostgresReportStore(const std::string& uri)
    : connection_(ConnectFirst(uri)), jitter_(std::random_device{}()) {
  MigratePostgresql(connection_);
}

PgConnection& PostgresReportStore::Connection() {
  if (lost_ || !connection_.IsOpen()) {
    const auto now = std::chrono::steady_clock::now();
    if (failedConnects_ > 0 && now < nextConnect_) throw StoreUnavailable(connectFailure_);
    ++connectAttempts_;
    try {
      connection_.Reconnect();
      lost_ = false;
      failedConnects_ = 0;
    } catch (const PgError& error) {
      ++failedConnects_;
      const double unit = std::uniform_real_distribution<double>(0, 1)(jitter_);
      nextConnect_ = now + ReconnectPause(failedConnects_, unit);
      connectFailure_ = error.what();
      throw StoreUnavailable(connectFailure_);
    }
  }
  return connection_;
}

StoreMetrics PostgresReportStore::Metrics() const {
  StoreMetrics metrics;
  metrics.connectAttempts = connectAttempts_;
  return metrics;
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
  std::array<PgArrayBuilder, 13> columns;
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
    if (report.productRaw == CodeOfProduct(report)) {
      columns[7].AddNull();
    } else {
      columns[7].AddBytea(report.productRaw);
    }
    if (report.osRaw == report.os) {
      columns[8].AddNull();
    } else {
      columns[8].AddBytea(report.osRaw);
    }
    if (report.codePage.empty()) {
      columns[9].AddNull();
    } else {
      columns[9].AddText(report.codePage);
    }
    columns[12].AddText(report.version);
  }
  for (const auto& [textKey, searchKey] : searchKeys) {
    columns[10].AddBytea(textKey);
    columns[11].AddText(searchKey);
  }
  std::array<std::string, 13> texts;
  std::vector<PgParam> params;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    texts[i] = columns[i].Take();
    params.push_back(PgParam{texts[i], false});
  }
  static const std::string StoreBatchSql =
      StoreBatchCountsSql + DayHourParts() + StoreBatchTextsSql;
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

namespace stats {
namespace {

constexpr const char* RedecodeWhere = " WHERE ($1::text IS NULL OR product = $1) AND day >= $2";

// The reason texts and code pages of a batch of decoded reports, and the product, day and
// Windows version of those with a typed text, whose typed texts are counted again.
constexpr const char* RedecodeSql = R"sql(
WITH input AS (
  SELECT * FROM unnest($1::bigint[], $2::text[], $3::text[]) AS i (id, reason_text, code_page_name)
), new_code_pages AS (
  INSERT INTO code_pages (name)
  SELECT DISTINCT code_page_name FROM input
  WHERE code_page_name IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM code_pages AS p WHERE p.name = input.code_page_name)
  ON CONFLICT (name) DO NOTHING
  RETURNING id, name
), input_code_pages AS (
  SELECT id, name FROM new_code_pages
  UNION ALL
  SELECT id, name FROM code_pages WHERE name IN (SELECT code_page_name FROM input)
), updated AS (
  UPDATE reports AS r
  SET reason_text = CASE WHEN convert_to(i.reason_text, 'UTF8') = r.reason_raw THEN NULL
                         ELSE i.reason_text END,
      code_page = p.id
  FROM input AS i LEFT JOIN input_code_pages AS p ON p.name = i.code_page_name
  WHERE r.id = i.id
  RETURNING r.product, r.day, r.os, r.reason
)
SELECT DISTINCT product, day, os FROM updated WHERE reason = 6
)sql";

constexpr const char* ClearTypedTextsSql = R"sql(
DELETE FROM typed_texts AS t
USING unnest($1::text[], $2::integer[], $3::text[]) AS g (product, day, os)
WHERE t.product = g.product AND t.day = g.day AND t.os = g.os
)sql";

constexpr const char* CountTypedTextsSql = R"sql(
INSERT INTO typed_texts (product, day, os, text_key, version, count, last_id, search_key)
SELECT r.product, r.day, r.os,
       substring(sha256(substring(coalesce(convert_to(r.reason_text, 'UTF8'), r.reason_raw)
                                  FROM 8)) FROM 1 FOR 16),
       r.version, count(*), max(r.id), ''
FROM reports AS r
JOIN unnest($1::text[], $2::integer[], $3::text[]) AS g (product, day, os)
  ON r.product = g.product AND r.day = g.day AND r.os = g.os
WHERE r.reason = 6
GROUP BY 1, 2, 3, 4, 5
)sql";

// The texts counted again above get their search keys from the program (SearchKey), which
// PostgreSQL cannot fold alike: counted with an empty key, read back, and filled in.
constexpr const char* UnkeyedTextsSql = R"sql(
SELECT DISTINCT t.text
FROM typed_text_rows AS t
JOIN unnest($1::text[], $2::integer[], $3::text[]) AS g (product, day, os)
  ON t.product = g.product AND t.day = g.day AND t.os = g.os
WHERE t.search_key = ''
)sql";

constexpr const char* FillSearchKeysSql = R"sql(
UPDATE typed_texts AS t SET search_key = k.search_key
FROM unnest($1::bytea[], $2::text[]) AS k (text_key, search_key)
WHERE t.text_key = k.text_key AND t.search_key = ''
)sql";

// The texts counted again, with their keys, added to their days' rows over the Windows versions
// (the clearing took the old counts off by trigger).
constexpr const char* AddTextDaysSql = R"sql(
INSERT INTO typed_text_days AS td (product, day, text_key, count, last_id, search_key)
SELECT t.product, t.day, t.text_key, sum(t.count), max(t.last_id), min(t.search_key)
FROM typed_texts AS t
JOIN unnest($1::text[], $2::integer[], $3::text[]) AS g (product, day, os)
  ON t.product = g.product AND t.day = g.day AND t.os = g.os
GROUP BY 1, 2, 3 ORDER BY 1, 2, 3
ON CONFLICT (product, day, text_key)
DO UPDATE SET count = td.count + excluded.count, last_id = greatest(td.last_id, excluded.last_id)
)sql";

// The bytes of a hex text (what encode(..., 'hex') gives).
std::string FromHex(std::string_view hex) {
  const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1]));
  return bytes;
}

std::vector<PgParam> FilterParams(const RedecodeFilter& filter, const std::string& sinceDay) {
  return {PgParam{filter.product ? std::optional<std::string_view>(*filter.product) : std::nullopt,
                  false},
          PgParam{sinceDay, false}};
}

}  // namespace

std::int64_t PostgresReportStore::CountReports(const RedecodeFilter& filter) {
  const std::string sinceDay = std::to_string(filter.sinceDay);
  return Run("count reports", std::string("SELECT count(*) FROM reports") + RedecodeWhere,
             FilterParams(filter, sinceDay))
      .Int(0, 0);
}

std::vector<StoredRawReport> PostgresReportStore::ReadRawReports(const RedecodeFilter& filter,
                                                                 std::int64_t afterId,
                                                                 std::size_t limit) {
  const std::string sinceDay = std::to_string(filter.sinceDay);
  const std::string after = std::to_string(afterId), count = std::to_string(limit);
  std::vector<PgParam> params = FilterParams(filter, sinceDay);
  params.push_back(PgParam{after, false});
  params.push_back(PgParam{count, false});
  const PgResult result =
      Run("read reports",
          std::string("SELECT id, encode(product_raw, 'hex'), encode(reason_raw, 'hex'), "
                      "encode(os_raw, 'hex') FROM report_texts") +
              RedecodeWhere + " AND id > $3 ORDER BY id LIMIT $4",
          params);
  std::vector<StoredRawReport> rows;
  for (int row = 0; row < result.Rows(); ++row) {
    rows.push_back({result.Int(row, 0), FromHex(result.Value(row, 1)),
                    FromHex(result.Value(row, 2)), FromHex(result.Value(row, 3))});
  }
  return rows;
}

void PostgresReportStore::WriteRedecoded(const std::vector<RedecodedReport>& reports) {
  if (reports.empty()) return;
  std::array<PgArrayBuilder, 3> columns;
  for (const RedecodedReport& report : reports) {
    columns[0].AddInt(report.id);
    columns[1].AddText(report.reasonText);
    if (report.codePage.empty()) {
      columns[2].AddNull();
    } else {
      columns[2].AddText(report.codePage);
    }
  }
  std::array<std::string, 3> texts;
  std::vector<PgParam> params;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    texts[i] = columns[i].Take();
    params.push_back(PgParam{texts[i], false});
  }
  Run("write decoded texts", "BEGIN", {});
  try {
    const PgResult groups = Run("write decoded texts", RedecodeSql, params);
    if (groups.Rows() > 0) {
      std::array<PgArrayBuilder, 3> keys;
      for (int row = 0; row < groups.Rows(); ++row) {
        keys[0].AddText(groups.Value(row, 0));
        keys[1].AddInt(groups.Int(row, 1));
        keys[2].AddText(groups.Value(row, 2));
      }
      std::array<std::string, 3> keyTexts;
      std::vector<PgParam> keyParams;
      for (std::size_t i = 0; i < keys.size(); ++i) {
        keyTexts[i] = keys[i].Take();
        keyParams.push_back(PgParam{keyTexts[i], false});
      }
      Run("write decoded texts", ClearTypedTextsSql, keyParams);
      Run("write decoded texts", CountTypedTextsSql, keyParams);
      const PgResult unkeyed = Run("write decoded texts", UnkeyedTextsSql, keyParams);
      if (unkeyed.Rows() > 0) {
        std::array<PgArrayBuilder, 2> searchKeys;
        for (int row = 0; row < unkeyed.Rows(); ++row) {
          const std::string text(unkeyed.Value(row, 0));
          searchKeys[0].AddBytea(TypedTextKey(text));
          searchKeys[1].AddText(SearchKey(text));
        }
        std::array<std::string, 2> searchTexts;
        std::vector<PgParam> searchParams;
        for (std::size_t i = 0; i < searchKeys.size(); ++i) {
          searchTexts[i] = searchKeys[i].Take();
          searchParams.push_back(PgParam{searchTexts[i], false});
        }
        Run("write decoded texts", FillSearchKeysSql, searchParams);
      }
      Run("write decoded texts", AddTextDaysSql, keyParams);
    }
    Run("write decoded texts", "COMMIT", {});
  } catch (const StoreUnavailable&) {
    // A connection still there is in a failed transaction: end it, so that the next call
    // starts clean. A failing ROLLBACK means the connection is gone, which the next call sees.
    try {
      Run("roll back", "ROLLBACK", {});
    } catch (const StoreUnavailable&) {
    }
    throw;
  }
}

}  // namespace stats
