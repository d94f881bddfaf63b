/*
 * Lends bytes from one shared total and tallies them per client, all under a single mutex. A
 * HeadAllowance takes only the difference to its present limit in GrowTo and returns the whole sum
 * in Reset, so its takes and returns balance. A flag remembers an announced refusal, so the
 * callback fires on changes only, after the mutex is released.
 */
#include "HeadBudget.h"

#include <algorithm>
#include <utility>

namespace stats {

HeadBudget::HeadBudget(std::size_t total, std::size_t perClient)
    : total_(total), perClient_(perClient) {}

bool HeadBudget::Take(const std::string& client, bool perClientLimit, std::size_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Subtracting cannot wrap while held_ stays within total_, whereas held_ + bytes could overflow.
  if (bytes > total_ - held_) {
    const bool began = !full_;
    full_ = true;
    lock.unlock();
    if (began && notify_) notify_(true);
    return false;
  }
  auto found = byClient_.find(client);
  const std::size_t clientHeld = found == byClient_.end() ? 0 : found->second;
  // A client may hold more than perClient_ through calls without the limit. With a share of 4 and
  // 6 held, min gives 4 and the room left is 0, not a wrapped huge number.
  if (perClientLimit && bytes > perClient_ - std::min(clientHeld, perClient_)) return false;
  held_ += bytes;
  if (found == byClient_.end()) {
    byClient_.emplace(client, bytes);
  } else {
    found->second += bytes;
  }
  return true;
}

void HeadBudget::Give(const std::string& client, std::size_t bytes) {
  // A Reset with nothing taken, such as the destructor's after an explicit one, ends here without
  // locking.
  if (bytes == 0) return;
  bool ended = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ -= bytes;
    auto found = byClient_.find(client);
    if (found != byClient_.end()) {
      found->second -= bytes;
      if (found->second == 0) byClient_.erase(found);
    }
    if (full_ && held_ <= total_ / 2) {
      full_ = false;
      ended = true;
    }
  }
  if (ended && notify_) notify_(false);
}

std::size_t HeadBudget::Held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

std::size_t HeadBudget::HeldBy(const std::string& client) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = byClient_.find(client);
  return found == byClient_.end() ? 0 : found->second;
}

HeadAllowance::HeadAllowance(HeadBudget& budget, std::string client, bool perClientLimit)
    : budget_(budget), client_(std::move(client)), perClientLimit_(perClientLimit) {}

HeadAllowance::~HeadAllowance() { Reset(); }

bool HeadAllowance::GrowTo(std::size_t limit) {
  if (limit <= Limit()) return true;
  // From 4096, GrowTo(8192) takes 4096 and a following GrowTo(16384) takes 8192, so taken_ is then
  // 12288.
  const std::size_t more = limit - Limit();
  if (!budget_.Take(client_, perClientLimit_, more)) return false;
  taken_ += more;
  return true;
}

void HeadAllowance::Reset() {
  budget_.Give(client_, taken_);
  taken_ = 0;
}

}  // namespace stats
