/*
 * Checks the bookkeeping that keeps one client from using up the server, without opening a socket.
 * ConnectionRegistry decides whether a connection is admitted and which idle one must close for
 * it; HeadBudget lends bytes for long request heads, and HeadAllowance borrows from it for one
 * connection. Where a table drives a registry or a budget, its rows are steps on the same object,
 * so a row's expectation depends on those before it and rows cannot be reordered or dropped alone.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ConnectionRegistry.h"
#include "HeadBudget.h"

namespace stats {
namespace {

using Outcome = ConnectionRegistry::Outcome;

// The share is a sixteenth of the total, rounded down and held between 1 and 64: 15 gives 0 and is
// raised to 1, 200 gives 12, 4096 gives 256 and is cut to 64.
TEST(ConnectionRegistry, DefaultShareLeavesRoomForOthers) {
  struct Row {
    std::size_t total;
    std::size_t perClient;
  };
  const Row rows[] = {{1, 1}, {15, 1}, {16, 1}, {200, 12}, {1024, 64}, {4096, 64}, {100000, 64}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.total);
    EXPECT_EQ(DefaultConnectionsPerClient(row.total), row.perClient);
  }
}

// Each row is one step on one registry (total 4, 2 per client); the steps run in order.
TEST(ConnectionRegistry, CapsEachClientAndClosesTheLongestIdleWhenFull) {
  ConnectionRegistry registry(4, 2);
  // The placeholder at index 0 leaves 0 free to mean "none" in the evicted column.
  std::vector<ConnectionId> ids(1, 0);  // ids[n]: the n-th connection admitted, from 1
  enum class Step { kAdmit, kIdle, kBusy, kRemove };
  struct Row {
    const char* name;
    Step step;
    std::string client;   // kAdmit: who; "front" is a trusted proxy
    std::size_t which;    // kIdle, kBusy, kRemove: the connection
    Outcome outcome;      // kAdmit
    std::size_t evicted;  // kAdmit: the connection chosen to close, 0 for none; kBusy: 1 when
                          // LeaveIdle says it may serve its request
    std::size_t open;     // Open() after the step
  };
  // A connection chosen to close stays in Open() until Remove, but no longer counts against the
  // total or its client's share. So b's admission brings Open() to 5 with a total of 4, and a,
  // left with one connection that counts, is admitted at once. Connections went idle in the order
  // 2, 3, 1, which is why 2 and then 3 are chosen.
  const Row rows[] = {
      {"a's first", Step::kAdmit, "a", 0, Outcome::kAdmitted, 0, 1},
      {"a's second", Step::kAdmit, "a", 0, Outcome::kAdmitted, 0, 2},
      {"a's third is past its share", Step::kAdmit, "a", 0, Outcome::kClientFull, 0, 2},
      {"the front has no share", Step::kAdmit, "front", 0, Outcome::kAdmitted, 0, 3},
      {"the front again", Step::kAdmit, "front", 0, Outcome::kAdmitted, 0, 4},
      {"full, none idle: refused", Step::kAdmit, "b", 0, Outcome::kServerFull, 0, 4},
      {"a's second waits", Step::kIdle, "", 2, Outcome::kAdmitted, 0, 4},
      {"the front's first waits", Step::kIdle, "", 3, Outcome::kAdmitted, 0, 4},
      {"a's first waits, last", Step::kIdle, "", 1, Outcome::kAdmitted, 0, 4},
      {"full: the longest idle goes", Step::kAdmit, "b", 0, Outcome::kAdmitted, 2, 5},
      {"the one chosen may not serve", Step::kBusy, "", 2, Outcome::kAdmitted, 0, 5},
      {"a has room again at once", Step::kAdmit, "a", 0, Outcome::kAdmitted, 3, 6},
      {"the front's first began a request: no", Step::kBusy, "", 3, Outcome::kAdmitted, 0, 6},
      {"a's first is busy", Step::kBusy, "", 1, Outcome::kAdmitted, 1, 6},
      {"full, none idle again", Step::kAdmit, "c", 0, Outcome::kServerFull, 0, 6},
      {"the chosen one closes", Step::kRemove, "", 2, Outcome::kAdmitted, 0, 5},
      {"the other chosen one closes", Step::kRemove, "", 3, Outcome::kAdmitted, 0, 4},
      {"still full", Step::kAdmit, "c", 0, Outcome::kServerFull, 0, 4},
      {"b's closes", Step::kRemove, "", 5, Outcome::kAdmitted, 0, 3},
      {"room for c", Step::kAdmit, "c", 0, Outcome::kAdmitted, 0, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    switch (row.step) {
      case Step::kAdmit: {
        const auto admission = registry.Admit(row.client, row.client != "front");
        EXPECT_EQ(admission.outcome, row.outcome);
        // Refused attempts get no index, so b's connection is number 5 although b was turned away
        // once before.
        if (admission.outcome == Outcome::kAdmitted) ids.push_back(admission.id);
        ASSERT_EQ(admission.evicted.has_value(), row.evicted != 0);
        if (admission.evicted) {
          EXPECT_EQ(*admission.evicted, ids.at(row.evicted));
        }
        break;
      }
      case Step::kIdle:
        registry.EnterIdle(ids.at(row.which));
        break;
      case Step::kBusy:
        // A request can arrive on a connection just after it was chosen to close. LeaveIdle
        // settles that: on false the caller must not serve, because the place has already been
        // given away.
        EXPECT_EQ(registry.LeaveIdle(ids.at(row.which)), row.evicted == 1);
        break;
      case Step::kRemove:
        registry.Remove(ids.at(row.which));
        break;
    }
    EXPECT_EQ(registry.Open(), row.open);
  }
  EXPECT_EQ(registry.OpenFor("a"), 2u);
  // The front's connection 4 is still open, yet the count is 0: connections admitted without a
  // share are not counted by client.
  EXPECT_EQ(registry.OpenFor("front"), 0u);
}

// Both bounds are inclusive and a refused Take changes nothing. With a share of 40, a holds 30, is
// refused 11 (41) and gets 10 (40). The front skips the share but not the total: at 80 held, 21
// more is refused and 20 fits.
TEST(HeadBudget, LimitsTheTotalAndEachClientsShare) {
  HeadBudget budget(100, 40);
  struct Row {
    const char* name;
    bool take;  // else give
    const char* client;
    bool perClient;
    std::size_t bytes;
    bool taken;
    std::size_t held;
  };
  const Row rows[] = {
      {"a within its share", true, "a", true, 30, true, 30},
      {"a past its share", true, "a", true, 11, false, 30},
      {"a up to its share", true, "a", true, 10, true, 40},
      {"b within", true, "b", true, 40, true, 80},
      {"the front past the total", true, "front", false, 21, false, 80},
      {"the front has no share, only the total", true, "front", false, 20, true, 100},
      {"full", true, "c", true, 1, false, 100},
      {"a gives back", false, "a", true, 40, true, 60},
      {"c now", true, "c", true, 40, true, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.take) {
      EXPECT_EQ(budget.Take(row.client, row.perClient, row.bytes), row.taken);
    } else {
      budget.Give(row.client, row.bytes);
    }
    EXPECT_EQ(budget.Held(), row.held);
  }
  EXPECT_EQ(budget.HeldBy("a"), 0u);
  // Unlike the registry's count, bytes taken without a share are still recorded under their
  // client.
  EXPECT_EQ(budget.HeldBy("front"), 20u);
}

// The notice follows changes of state, not single refusals. It says true at the first refusal for
// want of total, then stays silent until no more than half is held: giving 30 of 90 back leaves 60
// and says nothing, giving 10 more leaves 50 and says false. The gap keeps a budget hovering near
// its limit from flooding the log.
TEST(HeadBudget, SaysOnceWhenTheTotalRunsOutAndOnceWhenHalfIsFreeAgain) {
  HeadBudget budget(100, 100);
  std::vector<bool> said;
  budget.OnFull([&said](bool full) { said.push_back(full); });
  struct Row {
    const char* name;
    bool take;  // else give
    std::size_t bytes;
    std::vector<bool> said;  // every notice so far
  };
  const Row rows[] = {
      {"within", true, 90, {}},
      {"refused: it ran out", true, 20, {true}},
      {"refused again: nothing new", true, 20, {true}},
      {"some back, still more than half held", false, 30, {true}},
      {"refused once more: nothing new", true, 50, {true}},
      {"half the total held: it recovered", false, 10, {true, false}},
      {"within, and again past it", true, 50, {true, false}},
      {"refused: it ran out again", true, 1, {true, false, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.take) {
      budget.Take("a", true, row.bytes);
    } else {
      budget.Give("a", row.bytes);
    }
    EXPECT_EQ(said, row.said);
  }
}

// Counted in units of kFreeHeadBytes, the budget is 3 and a client's share 2. The first unit of an
// allowance is free, so growing to 3 takes 2 and growing to 4 would need 3, past the share. The
// second allowance then takes the last unit; its next step is within b's share but past the total.
TEST(HeadBudget, AnAllowanceGrowsWithinTheBudgetAndGivesAllBack) {
  HeadBudget budget(3 * kFreeHeadBytes, 2 * kFreeHeadBytes);
  {
    HeadAllowance first(budget, "a", true);
    EXPECT_EQ(first.Limit(), kFreeHeadBytes);  // the free bytes take nothing
    EXPECT_EQ(budget.Held(), 0u);
    EXPECT_TRUE(first.GrowTo(3 * kFreeHeadBytes));
    EXPECT_EQ(budget.Held(), 2 * kFreeHeadBytes);
    EXPECT_FALSE(first.GrowTo(4 * kFreeHeadBytes)) << "past a's share";
    // A failed GrowTo leaves the limit and the bytes already borrowed as they were.
    EXPECT_EQ(first.Limit(), 3 * kFreeHeadBytes);
    HeadAllowance second(budget, "b", true);
    EXPECT_TRUE(second.GrowTo(2 * kFreeHeadBytes));
    EXPECT_FALSE(second.GrowTo(3 * kFreeHeadBytes)) << "past the total";
    // Gives back the 2 units of the first allowance before it is destroyed, so the second can now
    // grow.
    first.Reset();
    EXPECT_EQ(budget.Held(), kFreeHeadBytes);
    EXPECT_TRUE(second.GrowTo(3 * kFreeHeadBytes));
  }
  EXPECT_EQ(budget.Held(), 0u) << "a destroyed allowance gave its bytes back";
}

// The next limit is twice the present one, cut to the ceiling: 262144 doubles to 524288 and
// becomes 278528. It never shrinks, so 300000, already above the ceiling, stays.
TEST(HeadBudget, TheHeadBufferDoublesUpToTheHeadLimit) {
  struct Row {
    std::size_t limit;
    std::size_t ceiling;
    std::size_t next;
  };
  const Row rows[] = {{4096, 278528, 8192},
                      {131072, 278528, 262144},
                      {262144, 278528, 278528},
                      {278528, 278528, 278528},
                      {300000, 278528, 300000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.limit);
    EXPECT_EQ(NextHeadLimit(row.limit, row.ceiling), row.next);
  }
}

}  // namespace
}  // namespace stats
