/*
 * Checks how counts of two periods become headline cards, their HTML and JSON, and the share chart
 * with its table. Small helpers build the counts in memory, and each test compares the figures or
 * looks for fragments of the markup. The same rule runs through the cards, the chart's table and
 * the JSON: a reason's share is taken of the reports that gave an answer, while the share without
 * an answer is taken of all reports. A change gets a direction only when it is significant,
 * however large it looks.
 */
#include <gtest/gtest.h>

#include <string>

#include "HeadlineCards.h"
#include "ShareTrendChart.h"
#include "ShareTrendJson.h"

namespace stats {
namespace {

// Puts a whole period into a single run of seven days, so the counts per run and the counts of the
// period agree. The run before, days 93 to 99, ends right where days 100 to 106 begin. Without
// earlier counts nothing of the period before is filled in.
ShareTrendData Periods(const ReasonCounts& now, std::optional<ReasonCounts> before) {
  ShareTrendData data;
  data.runs = {{100, 106}};
  data.counts = {now};
  data.period = now;
  if (before) {
    data.hasBefore = true;
    data.runsBefore = {{93, 99}};
    data.countsBefore = {*before};
    data.periodBefore = *before;
  }
  return data;
}

// The pointer leads into the caller's vector, so that vector must be kept in a variable while the
// card is read. An id that no card has gives nullptr.
const HeadlineCard* Find(const std::vector<HeadlineCard>& cards, const std::string& id) {
  for (const HeadlineCard& card : cards) {
    if (card.id == id) return &card;
  }
  return nullptr;
}

// Each card's figure and change for counts of two periods: shares of the answers, no answer
// apart, changes in points, marked only where the test allows.
TEST(HeadlineCardsTest, EachCardGivesItsFigureAndItsChangeAgainstThePeriodBefore) {
  struct Row {
    const char* name;
    ReasonCounts now;
    std::optional<ReasonCounts> before;
    const char* id;
    const char* value;
    const char* detail;
    const char* change;
    ChangeDirection direction;
  };
  // 1000 reports now: 310 Unstable, 200 Lacks some functions, 100 Too expensive, Other 390 of
  // which 150 typed nothing; 240 answers typed Other. Answers: 850.
  const ReasonCounts now{{310, 200, 0, 0, 100, 0, 390}, 0, 150};
  // Before: 1000 reports, 180 Unstable, 210 Lacks, 110 Too expensive, Other 500, 100 without
  // an answer. Answers: 900.
  const ReasonCounts before{{180, 210, 0, 0, 110, 0, 500}, 0, 100};
  // Changes come from the unrounded shares: 310 of 850 is 36.47 %, shown as 36 %, and less 20 % it
  // gives +16.5 points. In the last row 12 of 30 answers against 1 of 29 is 40 % against 3.45 %,
  // so +36.6 points, yet so few reports earn no direction.
  const Row rows[] = {
      {"reports, unchanged", now, before, "card-reports", "1000", "in the period",
       "\u00b10 against 1000", ChangeDirection::None},
      {"reports, a significant rise", now, ReasonCounts{{800}, 0, 0}, "card-reports", "1000",
       "in the period", "+200 against 800", ChangeDirection::Rose},
      {"the most chosen reason's share of answers rose from 20 % to 36 %", now, before,
       "card-reason-0", "36 %", "of answers; 31 % of all reports", "+16.5 points against 20 %",
       ChangeDirection::Rose},
      {"a share within chance: 23.5 % against 23.3 %", now, before, "card-reason-1", "24 %",
       "of answers; 20 % of all reports", "+0.2 points against 23 %", ChangeDirection::None},
      {"Other, typed: 240 of 850 against 400 of 900, a fall", now, before, "card-typed", "28 %",
       "of answers; 24 % of all reports", "\u221216.2 points against 44 %", ChangeDirection::Fell},
      {"no answer given: 15 % of all reports against 10 %", now, before, "card-no-answer", "15 %",
       "of all reports (150)", "+5.0 points against 10 %", ChangeDirection::Rose},
      {"without a period before, no change", now, std::nullopt, "card-reason-0", "36 %",
       "of answers; 31 % of all reports", "", ChangeDirection::None},
      {"too few reports to claim anything", ReasonCounts{{12, 0, 0, 0, 0, 0, 20}, 0, 2},
       ReasonCounts{{1, 0, 0, 0, 0, 0, 30}, 0, 2}, "card-reason-0", "40 %",
       "of answers; 38 % of all reports", "+36.6 points against 3 %", ChangeDirection::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<HeadlineCard> cards = HeadlineCardsOf(Periods(row.now, row.before));
    const HeadlineCard* card = Find(cards, row.id);
    // Stops the test here, since the lines below read through the pointer.
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->value, row.value);
    EXPECT_EQ(card->detail, row.detail);
    EXPECT_EQ(card->change, row.change);
    EXPECT_EQ(card->direction, row.direction);
  }
}

TEST(HeadlineCardsTest, ShowsTheThreeMostChosenNamedReasonsAndOtherApart) {
  // Reasons 1, 2 and 3 lead with 50, 40 and 30, so reasons 4 and 0 get no card. Other has 900,
  // more than any of them, but does not compete for the three places: it is split into the typed
  // card and the no-answer card.
  const ReasonCounts now{{5, 50, 40, 30, 20, 0, 900}, 0, 10};
  std::vector<std::string> ids;
  for (const HeadlineCard& card : HeadlineCardsOf(Periods(now, std::nullopt))) {
    ids.push_back(card.id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"card-reports", "card-reason-1", "card-reason-2",
                                           "card-reason-3", "card-typed", "card-no-answer"}));
  const std::string html =
      HeadlineCardsPart(Periods(now, ReasonCounts{{5, 5, 40, 30, 20, 0, 900}, 0, 10}));
  // Reason 1 went from 5 to 50, which is enough for the mark, both as a class and in words.
  EXPECT_NE(html.find("<article class=\"card rose\" id=\"card-reason-1\">"), std::string::npos);
  EXPECT_NE(html.find("significant rise"), std::string::npos);
  // /api/summary holds the same cards and the counts they come from.
  const auto json = ShareTrendJson(Periods(now, ReasonCounts{{5, 5, 40, 30, 20, 0, 900}, 0, 10}));
  EXPECT_EQ(json.at("cards")[1].at("id"), "card-reason-1");
  EXPECT_EQ(json.at("cards")[1].at("direction"), "rose");
  // The total went from 1000 to 1045, which is no significant change; the JSON then holds null
  // instead of a word.
  EXPECT_EQ(json.at("cards")[0].at("direction"), nullptr);
  // The run has 1045 reports, 10 of them without an answer: 1035 answers, and for Other 900 - 10 =
  // 890.
  EXPECT_EQ(json.at("runs")[0].at("answers"), 1035);
  EXPECT_EQ(json.at("runs")[0].at("no_answer"), 10);
  EXPECT_EQ(json.at("runs")[0].at("answered")[6], 890);
  // Day 93 counted from 1970-01-01, the start of the run before.
  EXPECT_EQ(json.at("runs_before")[0].at("first_day"), "1970-04-04");
}

TEST(ShareTrendChartTest, DrawsThePeriodBeforeOnlyWhenAskedAndGivesTheNumbersAsATable) {
  ShareTrendData data;
  // Fourteen days, and the same fourteen moved back by 14, so each run has its partner at the same
  // index. Both lists of counts need one entry per run.
  data.runs = ShareRuns(100, 113);
  data.runsBefore = ShiftRuns(data.runs, 14);
  data.hasBefore = true;
  for (std::size_t i = 0; i < data.runs.size(); ++i) {
    data.counts.push_back(ReasonCounts{{10, 10, 0, 0, 0, 0, 10}, 0, 5});
    data.countsBefore.push_back(ReasonCounts{{5, 10, 0, 0, 0, 0, 10}, 0, 0});
  }
  const std::string plain = ShareTrendSection(data, false, {}, "/?overlay=previous", "UTC");
  const std::string overlaid = ShareTrendSection(data, true, {{105, "2.0"}}, "/?", "UTC");
  // The class name tells the earlier lines from the current ones, so its absence shows that having
  // the data is not enough to draw them.
  EXPECT_EQ(plain.find("polyline class=\"before"), std::string::npos);
  EXPECT_NE(overlaid.find("polyline class=\"before r0\""), std::string::npos);
  EXPECT_NE(plain.find(">Show the period before<"), std::string::npos);
  EXPECT_NE(overlaid.find(">Hide the period before<"), std::string::npos);
  EXPECT_NE(overlaid.find("<line class=\"release\""), std::string::npos);
  // Unstable is 10 of the 25 answers (the 5 without an answer left out), 5 of 25 before.
  EXPECT_NE(plain.find("<caption>Share of answers per day (UTC)"), std::string::npos);
  EXPECT_NE(plain.find("<tr><th>1970-04-11<td>25<td>40.0<td>"), std::string::npos);
  EXPECT_NE(overlaid.find("<td>40.0 (20.0)<td>"), std::string::npos);
  EXPECT_NE(plain.find("<td>16.7<tr>"), std::string::npos);  // 5 of 30
}

}  // namespace
}  // namespace stats
