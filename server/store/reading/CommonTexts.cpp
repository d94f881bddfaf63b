#include "CommonTexts.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "GroupingKey.h"

namespace stats {

namespace {

// Most reports first; of two with as many, the one whose newest report is newer. The newest
// report is one group's alone, so the order is total and a cursor names one place in it.
bool RanksBefore(const CommonText& a, const CommonText& b) {
  return std::tie(a.count, a.newestId) > std::tie(b.count, b.newestId);
}

bool After(const CommonText& text, const CommonTextCursor& cursor) {
  return std::make_pair(text.count, text.newestId) < std::make_pair(cursor.count, cursor.newestId);
}

}  // namespace

bool CommonTextTally::Add(std::int64_t day, const std::string& searchKey, std::int64_t count,
                          std::int64_t lastId) {
  if (full_) return false;
  if (!pending_.empty() && pending_.back().day != day) Commit();
  if (rows_ + 1 > CommonTextRows || bytes_ + searchKey.size() > CommonTextKeyBytes) {
    full_ = true;
    return false;
  }
  ++rows_;
  bytes_ += searchKey.size();
  pending_.push_back(Row{day, count, lastId, TrimmedForGrouping(searchKey)});
  return true;
}

void CommonTextTally::Commit() {
  for (Row& row : pending_) {
    auto [found, added] = groups_.try_emplace(std::move(row.key));
    CommonText& group = found->second;
    if (added) {
      group.firstDay = group.lastDay = row.day;
    } else {
      group.firstDay = std::min(group.firstDay, row.day);
      group.lastDay = std::max(group.lastDay, row.day);
    }
    group.count += row.count;
    group.newestId = std::max(group.newestId, row.lastId);
    committedDay_ = row.day;
  }
  pending_.clear();
}

CommonTextPage CommonTextTally::Finish(const std::optional<CommonTextCursor>& after, int limit) {
  CommonTextPage page;
  if (full_ && committedDay_) {
    // The day being read when the budget ran out is not whole: left out.
    pending_.clear();
    page.countedFromDay = committedDay_;
  } else if (full_) {
    page.countedFromDay = pending_.empty() ? std::nullopt : std::optional(pending_.front().day);
    page.partDay = true;
    Commit();
  } else {
    Commit();
  }
  page.groups = static_cast<std::int64_t>(groups_.size());
  std::vector<CommonText> ranked;
  for (auto& [key, group] : groups_) {
    if (!after || After(group, *after)) {
      ranked.push_back(std::move(group));
    } else {
      ++page.before;
    }
  }
  groups_.clear();
  const std::size_t shown = static_cast<std::size_t>(std::max(limit, 1));
  const std::size_t kept = std::min(ranked.size(), shown);
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept),
                    ranked.end(), RanksBefore);
  if (ranked.size() > shown) {
    page.next = CommonTextCursor{ranked[shown - 1].count, ranked[shown - 1].newestId};
  }
  ranked.resize(kept);
  page.rows = std::move(ranked);
  return page;
}

}  // namespace stats
