/*
 * Works out the headline figures and draws them as HTML cards. The answers of the period and of
 * the one before are split once, then turned into plain-text cards in display order: reports, the
 * top named reasons, typed answers, no answer. A shared helper builds the share cards, so they
 * format and test their changes alike. Escaping waits until the cards are drawn, which lets the
 * card list hold unescaped text.
 */
#include "HeadlineCards.h"

#include <cmath>
#include <cstdio>

#include "DashboardSummary.h"
#include "DecimalText.h"
#include "HtmlText.h"
#include "Reason.h"
#include "ShareOf.h"

namespace stats {

namespace {

// Takes a fraction and rounds to whole percent: 0.314 gives "31 %". The doubled %% in the format
// prints one sign.
std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f %%", 100 * share);
  return text;
}

// Writes the sign itself, since std::to_string gives none for a rise: 12 becomes "+12", -12 a true
// minus sign (U+2212) and 12, and 0 a plus-minus zero.
std::string SignedCount(std::int64_t difference) {
  if (difference > 0) return "+" + std::to_string(difference);
  if (difference < 0) return "\u2212" + std::to_string(-difference);
  return "\u00b10";
}

// A share card of `count` of `total` now against `countBefore` of `totalBefore`.
HeadlineCard ShareCard(std::string id, std::string label, std::string detail,
                       const ShareTrendData& data, std::int64_t count, std::int64_t total,
                       std::int64_t countBefore, std::int64_t totalBefore) {
  HeadlineCard card;
  card.id = std::move(id);
  card.label = std::move(label);
  card.value = Percent(ShareOf(count, total));
  card.detail = std::move(detail);
  // Without a period before, `change` stays empty and the direction stays None, which the drawing
  // code takes as no change line and no mark.
  if (data.hasBefore) {
    const double before = ShareOf(countBefore, totalBefore);
    // Shares are fractions, so their difference times 100 is in percentage points: 0.31 against
    // 0.269 is 4.1 points. A total of 0 before has no share to set against, so words replace the
    // figure.
    card.change = totalBefore > 0 ? PointsText(100 * (ShareOf(count, total) - before)) +
                                        " against " + Percent(before)
                                  : "nothing to compare with";
    card.direction = TestShareChange({count, total, countBefore, totalBefore}).direction;
  }
  return card;
}

}  // namespace

// The sign is chosen after rounding, so a change that rounds to 0.0, such as -0.04, reads as
// plus-minus 0 rather than as a fall of 0.0.
std::string PointsText(double points) {
  const std::string text = OneDecimal(std::fabs(points));
  if (text == "0.0") return "\u00b10 points";
  return std::string(points > 0 ? "+" : "\u2212") + text + " points";
}

std::vector<HeadlineCard> HeadlineCardsOf(const ShareTrendData& data) {
  const AnswerSplit now = SplitAnswers(data.period);
  const AnswerSplit before = SplitAnswers(data.periodBefore);
  std::vector<HeadlineCard> cards;

  HeadlineCard reports;
  reports.id = "card-reports";
  reports.label = "Reports";
  reports.value = std::to_string(now.reports);
  reports.detail = "in the period";
  if (data.hasBefore) {
    const CountChange change = TestCountChange(now.reports, before.reports);
    reports.change = SignedCount(change.difference) + " against " + std::to_string(before.reports);
    reports.direction = change.direction;
  }
  cards.push_back(std::move(reports));

  // The three most chosen of the six named reasons; "Other" has its own card below.
  AnswerSplit named = now;
  // Only the copy loses its "Other" count, which keeps that reason from ranking by its answers;
  // the cards still divide by `now.answers`, which includes it.
  named.answered[static_cast<std::size_t>(Reason::Other)] = 0;
  for (int reason : TopReasons(named, 3)) {
    const auto r = static_cast<std::size_t>(reason);
    cards.push_back(ShareCard(
        "card-reason-" + std::to_string(reason), ReasonLabel(reason),
        "of answers; " + Percent(ShareOf(now.answered[r], now.reports)) + " of all reports", data,
        now.answered[r], now.answers, before.answered[r], before.answers));
  }
  const auto other = static_cast<std::size_t>(Reason::Other);
  cards.push_back(ShareCard(
      "card-typed", "Other, typed",
      "of answers; " + Percent(ShareOf(now.answered[other], now.reports)) + " of all reports", data,
      now.answered[other], now.answers, before.answered[other], before.answers));
  // The base here is all reports, not answers as in the cards above, so these shares do not add up
  // to 100 % with theirs.
  cards.push_back(ShareCard("card-no-answer", "No answer given",
                            "of all reports (" + std::to_string(now.noAnswer) + ")", data,
                            now.noAnswer, now.reports, before.noAnswer, before.reports));
  return cards;
}

std::string HeadlineCardsPart(const ShareTrendData& data) {
  std::string html = "<section id=\"cards\" aria-label=\"Headline figures\">";
  for (const HeadlineCard& card : HeadlineCardsOf(data)) {
    const char* marked = card.direction == ChangeDirection::Rose   ? " rose"
                         : card.direction == ChangeDirection::Fell ? " fell"
                                                                   : "";
    html += "<article class=\"card" + std::string(marked) + "\" id=\"" + card.id + "\"><h3>" +
            Html(card.label) + "</h3><p class=\"value\">" + Html(card.value) +
            "</p><p class=\"detail\">" + Html(card.detail) + "</p>";
    if (!card.change.empty()) {
      html += "<p class=\"change\">" + Html(card.change);
      if (card.direction == ChangeDirection::Rose) html += ", <strong>significant rise</strong>";
      if (card.direction == ChangeDirection::Fell) html += ", <strong>significant fall</strong>";
      html += "</p>";
    }
    html += "</article>";
  }
  html += "</section>";
  return html;
}

}  // namespace stats
