#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace stats {

// Where a page of the most common typed texts ends: the next page starts after it.
struct CommonTextCursor {
  std::int64_t count = 0;
  std::int64_t newestId = 0;
};

struct CommonTextQuery {
  // Only texts containing this whatever the case and accents, as TypedTextQuery; "" for all.
  std::string search;
  std::optional<CommonTextCursor> after;
  int limit = 20;
};

// The typed texts of a period that say the same thing (GroupingKey), across days and Windows
// versions: how many reports sent them, the first and the last day, and the newest one's text.
struct CommonText {
  std::string text;  // the newest report's typed text
  std::int64_t count = 0;
  std::int64_t firstDay = 0, lastDay = 0;
  std::int64_t newestId = 0;  // the newest report of the group
};

// One page of the ranking: most reports first, then the group with the newer newest report.
struct CommonTextPage {
  std::vector<CommonText> rows;
  std::optional<CommonTextCursor> next;  // set when more groups follow
  std::int64_t groups = 0;               // the groups counted in all
  std::int64_t before = 0;               // the groups ranked before the page (the cursor's)
  // Set when the period held more typed texts than the ranking reads (CommonTextRows,
  // CommonTextKeyBytes): it then counts the newest days only, from this one to the period's end.
  // With `partDay`, even that day alone held more, and only part of its texts are counted.
  std::optional<std::int64_t> countedFromDay;
  bool partDay = false;
};

// What one ranking reads at most, so that its cost stays bounded however many texts are stored:
// rows (of typed_text_days, a text of one product and day each, or of typed_texts, a text of one
// product, day and Windows version, when a version is chosen), newest day first, and bytes of
// their keys. A year of one product at 10 million reports holds about 4,400 rows of the one and
// 45,000 of the other (docs/server-benchmarks.md, section 13).
constexpr std::int64_t CommonTextRows = 50000;
constexpr std::size_t CommonTextKeyBytes = 16 * 1024 * 1024;
// The characters of a folded text that tell groups apart: as many as the page shows of a text
// (TypedTextShown bytes at most), so that two groups never look the same there; it also bounds
// what a row costs to hold.
constexpr int CommonTextKeyCharacters = 1000;

// Adds up rows of typed texts (of typed_text_days or typed_texts) into groups by GroupingKey,
// newest day first, within the budget above. The rows of the day that the budget cuts are left
// out, so that every day counted is counted whole (unless the first day alone exceeds the
// budget). Plain values, no I/O.
class CommonTextTally {
 public:
  // One row: its day, its search key (SearchKey, at most CommonTextKeyCharacters), its count
  // and its newest report. Rows come newest day first. False when the budget is spent: the row
  // is not counted, and nothing more is taken.
  bool Add(std::int64_t day, const std::string& searchKey, std::int64_t count, std::int64_t lastId);
  // The page after `after`, at most `limit` groups; the texts are left empty for the reader to
  // fill from the newest reports.
  CommonTextPage Finish(const std::optional<CommonTextCursor>& after, int limit);

 private:
  struct Row {
    std::int64_t day, count, lastId;
    std::string key;
  };
  void Commit();

  std::unordered_map<std::string, CommonText> groups_;  // by GroupingKey
  std::vector<Row> pending_;                            // the rows of the day being read
  std::int64_t rows_ = 0;
  std::size_t bytes_ = 0;
  bool full_ = false;
  std::optional<std::int64_t> committedDay_;  // the oldest day added up whole
};

}  // namespace stats
