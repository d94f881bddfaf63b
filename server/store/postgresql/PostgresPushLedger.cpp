/*
 * Remembers in PostgreSQL which findings and weekly digests went to which receiver, so that a
 * caller can ask before sending and record afterwards. Questions are SELECTs that count any
 * returned row as yes; records are INSERTs that tolerate a row already there. Numbers travel as
 * decimal text parameters.
 */
#include <memory>
#include <string>

#include "PgConnection.h"
#include "PushLedger.h"

namespace stats {

namespace {

// The parameter only views `value`, so the string must outlive the Exec call that takes it.
PgParam Text(const std::string& value) { return PgParam{std::string_view(value), false}; }

// The ledger on PostgreSQL, through a connection of its own; each statement commits by itself.
class PostgresPushLedger : public PushLedger {
 public:
  explicit PostgresPushLedger(const std::string& uri) : connection_(uri) {}

  // True when an earlier finding for the same product, reason and receiver shares at least one day
  // with this one. With days 10 to 16 stored, 16 to 20 matches (16 >= 16 and 10 <= 20), but 17 to
  // 20 does not.
  bool FindingSent(const SentFinding& finding) override {
    const std::string reason = std::to_string(finding.reason);
    const std::string first = std::to_string(finding.firstDay);
    const std::string last = std::to_string(finding.lastDay);
    return connection_
               .Exec(
                   "SELECT 1 FROM sent_findings WHERE product = $1 AND reason = $2 AND "
                   "receiver = $3 AND last_day >= $4 AND first_day <= $5 LIMIT 1",
                   {Text(finding.product), Text(reason), Text(finding.receiver), Text(first),
                    Text(last)})
               .Rows() > 0;
  }

  // A conflicting row is skipped without an error, so the stored `sent_at` keeps its first value.
  void RecordFinding(const SentFinding& finding, std::int64_t sentAtMs) override {
    const std::string reason = std::to_string(finding.reason);
    const std::string first = std::to_string(finding.firstDay);
    const std::string last = std::to_string(finding.lastDay);
    const std::string at = std::to_string(sentAtMs);
    connection_.Exec(
        "INSERT INTO sent_findings (product, reason, receiver, last_day, first_day, sent_at) "
        "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING",
        {Text(finding.product), Text(reason), Text(finding.receiver), Text(last), Text(first),
         Text(at)});
  }

  // Unlike findings, digests match on the exact first day of the week, not on overlap.
  bool DigestSent(std::int64_t weekFirstDay, const std::string& receiver) override {
    const std::string week = std::to_string(weekFirstDay);
    return connection_
               .Exec("SELECT 1 FROM sent_digests WHERE week_first_day = $1 AND receiver = $2",
                     {Text(week), Text(receiver)})
               .Rows() > 0;
  }

  void RecordDigest(std::int64_t weekFirstDay, const std::string& receiver,
                    std::int64_t sentAtMs) override {
    const std::string week = std::to_string(weekFirstDay);
    const std::string at = std::to_string(sentAtMs);
    connection_.Exec(
        "INSERT INTO sent_digests (week_first_day, receiver, sent_at) VALUES ($1, $2, $3) "
        "ON CONFLICT DO NOTHING",
        {Text(week), Text(receiver), Text(at)});
  }

 private:
  PgConnection connection_;
};

}  // namespace

// Connects before returning, so a failed connection throws PgError here.
std::unique_ptr<PushLedger> OpenPostgresPushLedger(const std::string& uri) {
  return std::make_unique<PostgresPushLedger>(uri);
}

}  // namespace stats
