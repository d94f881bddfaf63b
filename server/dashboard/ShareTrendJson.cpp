/*
 * Turns the counts read for the share trend into one JSON object. One helper writes both the runs
 * of the period and those of the period before, so the entries of the two lists have the same
 * fields and can be compared one by one. The cards are worked out from the same data and added
 * last.
 */
#include "ShareTrendJson.h"

#include "HeadlineCards.h"
#include "UtcDay.h"

namespace stats {

namespace {

using Json = nlohmann::ordered_json;

// Pairs run i with counts i and stops at the shorter list, so a difference in length drops the
// tail instead of reading past an end.
Json Runs(const std::vector<DayRun>& runs, const std::vector<ReasonCounts>& counts) {
  Json json = Json::array();
  for (std::size_t i = 0; i < runs.size() && i < counts.size(); ++i) {
    const AnswerSplit split = SplitAnswers(counts[i]);
    json.push_back({{"first_day", FormatUtcDay(runs[i].first)},
                    {"last_day", FormatUtcDay(runs[i].last)},
                    {"reports", split.reports},
                    {"answers", split.answers},
                    {"no_answer", split.noAnswer},
                    {"none_of_the_seven", split.unknown},
                    {"answered", split.answered}});
  }
  return json;
}

}  // namespace

Json ShareTrendJson(const ShareTrendData& data) {
  Json json;
  json["runs"] = Runs(data.runs, data.counts);
  json["runs_before"] = data.hasBefore ? Runs(data.runsBefore, data.countsBefore) : Json(nullptr);
  Json& cards = json["cards"] = Json::array();
  // Without runs the cards stay an empty array and HeadlineCardsOf is not called.
  if (data.runs.empty()) return json;
  for (const HeadlineCard& card : HeadlineCardsOf(data)) {
    cards.push_back({{"id", card.id},
                     {"label", card.label},
                     {"value", card.value},
                     {"detail", card.detail},
                     {"change", card.change},
                     {"direction", card.direction == ChangeDirection::Rose   ? Json("rose")
                                   : card.direction == ChangeDirection::Fell ? Json("fell")
                                                                             : Json(nullptr)}});
  }
  return json;
}

}  // namespace stats
