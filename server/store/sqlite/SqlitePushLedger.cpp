#include <memory>

#include "PushLedger.h"
#include "SqliteDatabase.h"

namespace stats {

namespace {

// The ledger on the SQLite file, through a connection of its own. Each record is one statement
// in a transaction of its own, holding the write lock for well under a millisecond; the writer
// waits for it (its busy timeout) rather than failing a batch.
class SqlitePushLedger : public PushLedger {
 public:
  explicit SqlitePushLedger(const std::string& path) : db_(path, ExistingDatabaseOptions()) {}

  bool FindingSent(const SentFinding& finding) override {
    SqliteStatement query(db_,
                          "SELECT 1 FROM sent_findings WHERE product = ? AND reason = ? AND "
                          "receiver = ? AND last_day >= ? AND first_day <= ? LIMIT 1");
    query.BindText(1, finding.product);
    query.BindInt(2, finding.reason);
    query.BindText(3, finding.receiver);
    query.BindInt(4, finding.firstDay);
    query.BindInt(5, finding.lastDay);
    return query.Step();
  }

  void RecordFinding(const SentFinding& finding, std::int64_t sentAtMs) override {
    SqliteStatement insert(db_,
                           "INSERT INTO sent_findings (product, reason, receiver, last_day, "
                           "first_day, sent_at) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING");
    insert.BindText(1, finding.product);
    insert.BindInt(2, finding.reason);
    insert.BindText(3, finding.receiver);
    insert.BindInt(4, finding.lastDay);
    insert.BindInt(5, finding.firstDay);
    insert.BindInt(6, sentAtMs);
    insert.Run();
  }

  bool DigestSent(std::int64_t weekFirstDay, const std::string& receiver) override {
    SqliteStatement query(db_,
                          "SELECT 1 FROM sent_digests WHERE week_first_day = ? AND receiver = ?");
    query.BindInt(1, weekFirstDay);
    query.BindText(2, receiver);
    return query.Step();
  }

  void RecordDigest(std::int64_t weekFirstDay, const std::string& receiver,
                    std::int64_t sentAtMs) override {
    SqliteStatement insert(db_,
                           "INSERT INTO sent_digests (week_first_day, receiver, sent_at) VALUES "
                           "(?, ?, ?) ON CONFLICT DO NOTHING");
    insert.BindInt(1, weekFirstDay);
    insert.BindText(2, receiver);
    insert.BindInt(3, sentAtMs);
    insert.Run();
  }

 private:
  SqliteDatabase db_;
};

}  // namespace

std::unique_ptr<PushLedger> OpenSqlitePushLedger(const std::string& path) {
  return std::make_unique<SqlitePushLedger>(path);
}

}  // namespace stats
