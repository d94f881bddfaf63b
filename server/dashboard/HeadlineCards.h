#pragma once

#include <string>
#include <vector>

#include "ShareRise.h"
#include "ShareTrendReading.h"

namespace stats {

// The cards at the top of the page: reports in the period, the share of answers of each of the
// three most chosen reasons of the six named ones, of "Other" with a typed text, and the share of
// all reports that gave no answer; each with its change against the period before of the same
// length (in reports, or in percentage points), marked as a rise or a fall only where
// TestCountChange or TestShareChange allows saying so. Server-drawn HTML, readable without
// script or colour: the change's direction is in its words too.

struct HeadlineCard {
  std::string id;      // "card-reports", "card-reason-0" ... "card-typed", "card-no-answer"
  std::string label;   // "Reports", "Unstable", "Other, typed", "No answer given"
  std::string value;   // "1234", "31 %"
  std::string detail;  // "of answers; 24 % of all reports"
  std::string change;  // "+4.1 points against 26.9 %", "" without a period before
  ChangeDirection direction = ChangeDirection::None;  // significant changes only
};

std::vector<HeadlineCard> HeadlineCardsOf(const ShareTrendData& data);

// The cards as <section id="cards">, each an <article class="card"> with its id; a rise gets the
// class "rose", a fall "fell" and the words "significant rise" or "significant fall".
std::string HeadlineCardsPart(const ShareTrendData& data);

// "+4.1 points", "−0.3 points", "±0 points" for a change of `points` percentage points.
std::string PointsText(double points);

}  // namespace stats
