/*
 * Draws how each reason's share of the answers moves over time, as an SVG line chart followed by a
 * table of the same numbers. Counts per run of days are first split into answers and reports
 * without one; the splits then set the scale, the lines and the cells. The period before is
 * matched to the current one by run index, and takes part only when it exists and the overlay is
 * on.
 */
#include "ShareTrendChart.h"

#include <algorithm>
#include <cmath>

#include "DashboardSummary.h"
#include "DecimalText.h"
#include "HtmlText.h"
#include "Reason.h"
#include "ShareOf.h"
#include "UtcDay.h"

namespace stats {

namespace {

// The table's shares in percent without the sign, which its caption gives: a year's table is 53
// rows of nine cells.
std::string PercentCell(std::int64_t count, std::int64_t total) {
  // A dash, not 0.0, tells a run without answers from one where nobody chose the reason.
  if (total <= 0) return "\u2013";
  return OneDecimal(100 * ShareOf(count, total));
}

// A coordinate in whole units of the 720 wide view box: finer than a screen shows it.
std::string Coordinate(double value) { return std::to_string(std::lround(value)); }

// The label of a line: the six reasons, and "Other" as what was typed.
std::string LineLabel(int reason) {
  return reason == static_cast<int>(Reason::Other) ? "Other, typed" : ReasonLabel(reason);
}

}  // namespace

std::string ShareTrendTitle(const std::vector<DayRun>& runs) {
  // Both end days count, so days 1 to 7 make 7. The last run alone decides the wording: 28 days
  // read as "per 4 weeks", and a shorter first run does not change it.
  const std::int64_t length = runs.empty() ? 1 : runs.back().last - runs.back().first + 1;
  if (length == 1) return "Share of answers per day";
  if (length == 7) return "Share of answers per week";
  return "Share of answers per " + std::to_string(length / 7) + " weeks";
}

std::string ShareTrendSection(const ShareTrendData& data, bool overlay,
                              const std::vector<DayMarker>& releases, const std::string& toggleHref,
                              const std::string& zoneLabel) {
  const std::string title = ShareTrendTitle(data.runs);
  const bool drawBefore = overlay && data.hasBefore;
  std::string html = "<section id=\"shares\"><h2>" + Html(title) + "</h2>";
  if (data.hasBefore) {
    html += "<p class=\"note\"><a id=\"overlay-toggle\" href=\"" + Html(toggleHref) + "\">" +
            (overlay ? "Hide the period before" : "Show the period before") + "</a></p>";
  }
  // Has to come before the code below, which divides by the number of runs and reads the first and
  // last one.
  if (data.runs.empty()) return html + "<p>No days in this period.</p></section>";
  std::vector<AnswerSplit> now, before;
  for (const ReasonCounts& run : data.counts) now.push_back(SplitAnswers(run));
  if (drawBefore) {
    for (const ReasonCounts& run : data.countsBefore) before.push_back(SplitAnswers(run));
  }
  // The scale: the highest share drawn, up to the next 10 %.
  double highest = 0.1;
  const auto consider = [&](const std::vector<AnswerSplit>& runs) {
    for (const AnswerSplit& run : runs) {
      for (std::int64_t n : run.answered) highest = std::max(highest, ShareOf(n, run.answers));
    }
  };
  consider(now);
  // Empty unless the overlay is drawn, so switching the overlay on can raise the scale.
  consider(before);
  // A highest share of 0.31 gives 3.1, rounded up to 4, so the scale ends at 40 %. The small
  // subtraction keeps a share of exactly 30 % from jumping to 40 % when floating point lands just
  // above 3.
  highest = std::min(1.0, std::ceil(highest * 10 - 1e-9) / 10);

  constexpr int width = 720, height = 250, left = 44, right = 8, top = 10, plotHeight = 200;
  // Each run gets an equal slot and its point sits in the middle: four runs share 668 units, 167
  // each, and the first point is at 44 + 83.5 = 127.5.
  const double step =
      static_cast<double>(width - left - right) / static_cast<double>(data.runs.size());
  const auto x = [&](std::size_t i) { return left + step * (static_cast<double>(i) + 0.5); };
  // SVG counts y downwards, so share 0 lies at 210 and the highest share at 10.
  const auto y = [&](double share) { return top + plotHeight * (1 - share / highest); };
  std::string description = title + ", " + FormatUtcDay(data.runs.front().first) + " to " +
                            FormatUtcDay(data.runs.back().last) + " (" + zoneLabel +
                            "): the share of " + "each reason among those who answered";
  description += drawBefore ? ", with the period before dashed." : ".";
  std::string svg = "<svg class=\"shares\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\" role=\"img\" aria-label=\"" + Html(description) +
                    "\">";
  // Three grid lines at zero, half and full scale: 0, 20 and 40 % when the scale ends at 40 %.
  for (int tick = 0; tick <= 2; ++tick) {
    const double share = highest * tick / 2;
    svg += "<line class=\"grid\" x1=\"" + std::to_string(left) + "\" x2=\"" +
           std::to_string(width - right) + "\" y1=\"" + OneDecimal(y(share)) + "\" y2=\"" +
           OneDecimal(y(share)) + "\"/><text class=\"axis\" x=\"0\" y=\"" +
           OneDecimal(y(share) + 4) + "\">" + OneDecimal(100 * share) + " %</text>";
  }
  // The versions' first days, as lines with their names as tooltips: the chart of days above
  // labels them, and a year holds a dozen.
  for (const DayMarker& release : releases) {
    for (std::size_t i = 0; i < data.runs.size(); ++i) {
      // A release is drawn at the middle of the run that holds its day, not at the day itself; one
      // outside all the runs gets no line.
      if (release.day < data.runs[i].first || release.day > data.runs[i].last) continue;
      svg += "<line class=\"release\" x1=\"" + Coordinate(x(i)) + "\" x2=\"" + Coordinate(x(i)) +
             "\" y1=\"" + std::to_string(top) + "\" y2=\"" + std::to_string(top + plotHeight) +
             "\"><title>" + Html(release.label) + ", first reported " + FormatUtcDay(release.day) +
             "</title></line>";
    }
  }
  const auto line = [&](const std::vector<AnswerSplit>& runs, int reason, const char* kind) {
    std::string points;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      // A run without answers has no share, so it gets no point and the line joins its neighbours
      // directly instead of dipping to zero.
      if (runs[i].answers <= 0) continue;
      points += (points.empty() ? "" : " ") + Coordinate(x(i)) + "," +
                Coordinate(y(
                    ShareOf(runs[i].answered[static_cast<std::size_t>(reason)], runs[i].answers)));
    }
    if (points.empty()) return std::string();
    return "<polyline class=\"" + std::string(kind) + " r" + std::to_string(reason) +
           "\" points=\"" + points + "\"><title>" + Html(LineLabel(reason)) +
           (std::string(kind) == "before" ? ", period before" : "") + "</title></polyline>";
  };
  for (int reason = 0; reason < ReasonCount; ++reason) {
    // SVG paints later elements on top, so a reason's current line covers its own dashed one where
    // they meet.
    if (drawBefore) svg += line(before, reason, "before");
    svg += line(now, reason, "now");
  }
  // With a single run both marks are the same run, labelled by its first day on the left and its
  // last on the right.
  const std::size_t marks[] = {0, data.runs.size() - 1};
  const char* anchors[] = {"start", "end"};
  for (int m = 0; m < 2; ++m) {
    svg += "<text class=\"axis\" text-anchor=\"" + std::string(anchors[m]) + "\" x=\"" +
           OneDecimal(m == 0 ? left : width - right) + "\" y=\"" + std::to_string(height - 4) +
           "\">" + FormatUtcDay(m == 0 ? data.runs[marks[m]].first : data.runs[marks[m]].last) +
           "</text>";
  }
  svg += "</svg>";
  html += svg + "<ul class=\"legend\">";
  for (int reason = 0; reason < ReasonCount; ++reason) {
    html += "<li><span class=\"swatch r" + std::to_string(reason) + "\"></span>" +
            Html(LineLabel(reason)) + "</li>";
  }
  if (drawBefore) html += "<li><span class=\"swatch before\"></span>period before (dashed)</li>";
  html += "</ul>";

  // The numbers: a row a run, with the period before's in brackets when it is drawn. The rows
  // and cells leave out their end tags, which HTML lets a parser infer: a year's table is 53
  // rows of ten cells, and the page stays within its weight.
  html += "<div class=\"wide\"><table id=\"shares-table\"><caption>" + Html(title) + " (" +
          Html(zoneLabel) + "): each reason's share of the answers in percent" +
          (drawBefore ? ", the same run of the period before in brackets" : "") +
          "; reports without an answer in percent of all reports</caption><thead><tr><th>" +
          (data.runs.back().first == data.runs.back().last ? "Day" : "From") +
          "</th><th>Answers</th>";
  // These headings and the cells below must follow the same reason order, with as many entries in
  // `answered` as there are headings.
  for (int reason = 0; reason < ReasonCount; ++reason) {
    html += "<th>" + Html(LineLabel(reason)) + " %</th>";
  }
  html += "<th>No answer given %</th></tr></thead><tbody>";
  for (std::size_t i = 0; i < now.size(); ++i) {
    const auto cell = [&](std::int64_t count, std::int64_t total, std::int64_t countBefore,
                          std::int64_t totalBefore) {
      std::string text = PercentCell(count, total);
      if (drawBefore) text += " (" + PercentCell(countBefore, totalBefore) + ")";
      return "<td>" + text;
    };
    const AnswerSplit none;
    // Needs an entry in `before` for every run when the overlay is drawn. Otherwise `none` stands
    // in, and its figures are passed to cell() but not printed.
    const AnswerSplit& was = drawBefore ? before[i] : none;
    html += "<tr><th>" + FormatUtcDay(data.runs[i].first) + "<td>" +
            std::to_string(now[i].answers) +
            (drawBefore ? " (" + std::to_string(was.answers) + ")" : std::string());
    for (std::size_t r = 0; r < now[i].answered.size(); ++r) {
      html += cell(now[i].answered[r], now[i].answers, was.answered[r], was.answers);
    }
    // Divided by all reports, unlike the reason cells, which divide by the answers.
    html += cell(now[i].noAnswer, now[i].reports, was.noAnswer, was.reports);
  }
  html += "</tbody></table></div></section>";
  return html;
}

}  // namespace stats
