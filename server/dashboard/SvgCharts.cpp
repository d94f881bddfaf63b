#include "SvgCharts.h"

#include <algorithm>

#include "DecimalText.h"
#include "HtmlText.h"
#include "UtcDay.h"

namespace stats {

namespace {}  // namespace

std::string ShareText(std::int64_t count, std::int64_t total) {
  if (total <= 0) return "0.0 %";
  return OneDecimal(100.0 * static_cast<double>(count) / static_cast<double>(total)) + " %";
}

std::string HorizontalBarChart(const std::string& title, const std::vector<BarRow>& rows,
                               std::int64_t total) {
  // Narrow enough to stay legible in one column of the page's grid and on a phone, where the
  // chart is scaled down to the column's width.
  constexpr int rowHeight = 24, labelWidth = 165, barWidth = 185, width = 460;
  std::int64_t highest = 1;
  for (const BarRow& row : rows) highest = std::max(highest, row.count);
  std::string description = title + ":";
  for (const BarRow& row : rows) {
    description += " " + row.label + " " + std::to_string(row.count) + " (" +
                   ShareText(row.count, total) + ");";
  }
  const int height = std::max<int>(1, static_cast<int>(rows.size())) * rowHeight;
  std::string svg = "<svg class=\"bars\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\" role=\"img\" aria-label=\"" + Html(description) +
                    "\">";
  int y = 0;
  for (const BarRow& row : rows) {
    const auto length =
        static_cast<int>(static_cast<double>(barWidth) * static_cast<double>(row.count) /
                         static_cast<double>(highest));
    if (!row.href.empty()) {
      svg += "<a href=\"" + row.href + "\"><title>" +
             Html(row.linkTitle.empty() ? "Show only " + row.label : row.linkTitle) +
             "</title><rect class=\"hit\" y=\"" + std::to_string(y) + "\" width=\"" +
             std::to_string(width) + "\" height=\"" + std::to_string(rowHeight) + "\"/>";
    }
    svg += "<g class=\"row\"><text class=\"label\" x=\"0\" y=\"" + std::to_string(y + 16) + "\">" +
           Html(row.label) + "</text><rect x=\"" + std::to_string(labelWidth) + "\" y=\"" +
           std::to_string(y + 4) + "\" width=\"" + std::to_string(std::max(length, 1)) +
           "\" height=\"16\"/><text class=\"value\" x=\"" +
           std::to_string(labelWidth + length + 6) + "\" y=\"" + std::to_string(y + 16) + "\">" +
           std::to_string(row.count) + " \u00b7 " + ShareText(row.count, total) + "</text></g>";
    if (!row.href.empty()) svg += "</a>";
    y += rowHeight;
  }
  svg += "</svg>";
  return svg;
}

std::string DayChart(const std::string& title, const std::vector<DayTotal>& days,
                     const std::vector<DayMarker>& markers, const std::vector<std::string>& links) {
  constexpr int width = 720, height = 170, left = 44, top = 8, plotHeight = 130;
  if (days.empty()) return "";
  std::int64_t highest = 1, total = 0;
  const DayTotal* busiest = &days.front();
  for (const DayTotal& day : days) {
    highest = std::max(highest, day.count);
    total += day.count;
    if (day.count > busiest->count) busiest = &day;
  }
  const double step = static_cast<double>(width - left) / static_cast<double>(days.size());
  const std::string description =
      title + ", " + FormatUtcDay(days.front().day) + " to " + FormatUtcDay(days.back().day) +
      " (UTC): " + std::to_string(total) + " reports, at most " + std::to_string(busiest->count) +
      " on " + FormatUtcDay(busiest->day) + ".";
  std::string svg = "<svg class=\"days\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\" role=\"img\" aria-label=\"" + Html(description) +
                    "\"><text class=\"axis\" x=\"0\" y=\"" + std::to_string(top + 10) + "\">" +
                    std::to_string(highest) + "</text><text class=\"axis\" x=\"0\" y=\"" +
                    std::to_string(top + plotHeight) + "\">0</text>";
  // Each day is a column over the plot's whole height, drawn once (defs) and placed by <use>:
  // it carries the tooltip and, with `links`, the link, so that a day of few reports is as easy
  // to pick as a busy one. The bars themselves are one path above the columns that takes no
  // clicks: a year of days is 366 columns, and the page has to stay light.
  // The columns as wide as a bar's step, so that no click falls between two of them.
  const std::string barWidth = OneDecimal(std::max(step - 1, 0.5));
  svg += "<defs><rect id=\"dh\" y=\"" + std::to_string(top) + "\" width=\"" + OneDecimal(step) +
         "\" height=\"" + std::to_string(plotHeight) + "\"/></defs>";
  // The bars' path moves from one bar's foot to the next: relative steps are shorter, and taken
  // between rounded positions they do not drift.
  std::string bars;
  double foot = 0;  // where the path stands, rounded as written
  for (std::size_t i = 0; i < days.size(); ++i) {
    const double barHeight = static_cast<double>(plotHeight) * static_cast<double>(days[i].count) /
                             static_cast<double>(highest);
    const std::string x = OneDecimal(left + step * static_cast<double>(i));
    const std::string tip =
        "<title>" + FormatUtcDay(days[i].day) + ": " + std::to_string(days[i].count) + "</title>";
    if (i < links.size()) {
      svg += "<a href=\"" + links[i] + "\">" + tip + "<use href=\"#dh\" x=\"" + x + "\"/></a>";
    } else {
      svg += "<use href=\"#dh\" x=\"" + x + "\">" + tip + "</use>";
    }
    const std::string rise = OneDecimal(barHeight);
    if (rise == "0.0") continue;
    const double at = std::stod(x);
    bars += bars.empty() ? "M" + x + " " + std::to_string(top + plotHeight)
                         : "m" + OneDecimal(at - foot) + " 0";
    foot = at;
    bars += "v-" + rise + "h" + barWidth + "v" + rise + "z";
  }
  if (!bars.empty()) svg += "<path class=\"bar\" d=\"" + bars + "\"/>";
  const std::size_t marks[] = {0, days.size() / 2, days.size() - 1};
  const char* anchors[] = {"start", "middle", "end"};
  for (int m = 0; m < 3; ++m) {
    const double x = left + step * (static_cast<double>(marks[m]) + (m == 2   ? 1
                                                                     : m == 1 ? 0.5
                                                                              : 0));
    svg += "<text class=\"axis\" text-anchor=\"" + std::string(anchors[m]) + "\" x=\"" +
           OneDecimal(x) + "\" y=\"" + std::to_string(height - 4) + "\">" +
           FormatUtcDay(days[marks[m]].day) + "</text>";
  }
  // Each entry is named by its first day; the last covers as many days as the others.
  const std::int64_t perBar = days.size() > 1 ? days[1].day - days[0].day : 1;
  for (const DayMarker& marker : markers) {
    if (marker.day < days.front().day || marker.day >= days.back().day + perBar) continue;
    const auto bar = static_cast<double>((marker.day - days.front().day) / perBar);
    const std::string x = OneDecimal(left + step * bar + std::max(step - 1, 0.5) / 2);
    svg += "<g class=\"marker\" data-day=\"" + FormatUtcDay(marker.day) + "\"><line x1=\"" + x +
           "\" x2=\"" + x + "\" y1=\"" + std::to_string(top) + "\" y2=\"" +
           std::to_string(top + plotHeight) + "\"/><text class=\"axis\" x=\"" + x + "\" y=\"" +
           std::to_string(top + 8) + "\">" + Html(marker.label) + "</text><title>" +
           Html(marker.label) + ": first reported " + FormatUtcDay(marker.day) + "</title></g>";
  }
  svg += "</svg>";
  return svg;
}

}  // namespace stats
