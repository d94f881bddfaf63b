/*
 * Checks how the push ledger remembers the findings and weekly digests already sent, on SQLite and
 * on PostgreSQL. The fixture migrates the test's database by opening the report store on it, then
 * opens the ledger on the same database. The tests record through the ledger and ask it back, and
 * count rows with the backend's own queries to see that a repeat adds none.
 */
#include <gtest/gtest.h>

#include "PushLedger.h"
#include "ReportStore.h"
#include "StoreTestSupport.h"

namespace stats {
namespace {

class PushLedgerTest : public testing::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A skip in the base SetUp returns from that method alone; without this check the lines below
    // would go on to open a database that was not set up.
    if (IsSkipped()) return;
    OpenReportStore(database_, backend_->Options());  // migrates
    ledger_ = OpenPushLedger(database_);
  }

  std::unique_ptr<PushLedger> ledger_;
};

// A finding recorded for a window; which later findings count as the same one.
TEST_P(PushLedgerTest, AFindingOverlappingOneSentIsTheSameRise) {
  const std::string hook = ReceiverKey("https://hooks.example.com/secret");
  ledger_->RecordFinding({"Velmora", 0, hook, 20000, 20006}, 1);
  ledger_->RecordFinding({"Velmora", 0, hook, 20000, 20006}, 2);  // once is once
  struct Row {
    const char* name;
    SentFinding finding;
    bool sent;
  };
  // The recorded window runs from 20000 to 20006, both included: 20006 to 20012 still shares a day
  // with it, 20007 to 20013 shares none. Product, reason and receiver must match too.
  const Row rows[] = {
      {"the same window", {"Velmora", 0, hook, 20000, 20006}, true},
      {"a day later, overlapping", {"Velmora", 0, hook, 20001, 20007}, true},
      {"the last overlapping day", {"Velmora", 0, hook, 20006, 20012}, true},
      {"the week after", {"Velmora", 0, hook, 20007, 20013}, false},
      {"another reason", {"Velmora", 1, hook, 20000, 20006}, false},
      {"another product", {"Velmora2", 0, hook, 20000, 20006}, false},
      {"another receiver", {"Velmora", 0, ReceiverKey("http://other/"), 20000, 20006}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ledger_->FindingSent(row.finding), row.sent);
  }
  EXPECT_EQ(backend_->Query("SELECT COUNT(*) FROM sent_findings").at(0).at(0), "1");
  EXPECT_EQ(hook.size(), 32u);
  EXPECT_EQ(backend_->Query("SELECT COUNT(*) FROM sent_findings WHERE receiver LIKE '%secret%'")
                .at(0)
                .at(0),
            "0");
}

TEST_P(PushLedgerTest, RemembersEachWeeksDigestPerRecipient) {
  const std::string maker = ReceiverKey("maker@example.com");
  EXPECT_FALSE(ledger_->DigestSent(20000, maker));
  ledger_->RecordDigest(20000, maker, 1);
  ledger_->RecordDigest(20000, maker, 2);
  EXPECT_TRUE(ledger_->DigestSent(20000, maker));
  // A digest is known by its day and recipient together, so one 7 days later is still unsent.
  EXPECT_FALSE(ledger_->DigestSent(20007, maker));
  EXPECT_FALSE(ledger_->DigestSent(20000, ReceiverKey("other@example.com")));
  // A new connection, as after a restart, sees what the last one recorded.
  EXPECT_TRUE(OpenPushLedger(database_)->DigestSent(20000, maker));
}

INSTANTIATE_TEST_SUITE_P(Backends, PushLedgerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           return row.param;
                         });

}  // namespace
}  // namespace stats
