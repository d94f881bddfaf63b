#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace stats {

// The bytes every connection may buffer for a request head without drawing on the budget below:
// a browser's or the program's usual request fits, and the connection cap bounds their sum
// (16 MiB at 4,096 connections).
constexpr std::size_t kFreeHeadBytes = 4096;

// The memory held for request heads that have not arrived whole (a head is buffered until its
// empty line comes, since nothing of it can be parsed before), in all and per client. Without it
// a head may grow to the head limit on every connection: 4,000 connections that each send 255 KB
// of a head and then wait hold a gigabyte. Thread-safe.
class HeadBudget {
 public:
  HeadBudget(std::size_t total, std::size_t perClient);

  // Takes `bytes` for `client`; false, taking nothing, when the total would go past its limit or,
  // when `perClientLimit` is set, the client's share would.
  bool Take(const std::string& client, bool perClientLimit, std::size_t bytes);
  // Gives back what Take took for `client`.
  void Give(const std::string& client, std::size_t bytes);

  std::size_t Held() const;
  std::size_t HeldBy(const std::string& client) const;

  // Called, outside the lock and on the thread that caused it, with true when the total first
  // refuses bytes and with false once what is held has fallen to half the total again: one log
  // line when the budget runs out and one when it recovers, not one per refused head. Set before
  // the budget is used.
  void OnFull(std::function<void(bool full)> notify) { notify_ = std::move(notify); }

 private:
  const std::size_t total_;
  const std::size_t perClient_;
  std::function<void(bool full)> notify_;
  mutable std::mutex mutex_;
  bool full_ = false;
  std::size_t held_ = 0;
  std::unordered_map<std::string, std::size_t> byClient_;  // only clients holding bytes now
};

// The capacity a connection's head buffer may grow to next, once the buffer is full at `limit`:
// double, up to `ceiling` (the head limit, where the parser refuses the head as too large).
// Returns `limit` when it is at the ceiling already.
constexpr std::size_t NextHeadLimit(std::size_t limit, std::size_t ceiling) {
  const std::size_t doubled = limit * 2;
  return doubled < ceiling ? doubled : (limit < ceiling ? ceiling : limit);
}

// What one connection holds of the budget: the capacity its head buffer may have, of which the
// first kFreeHeadBytes are its own and the rest drawn from the budget. Gives everything back when
// reset or destroyed. Used from the connection's own thread only.
class HeadAllowance {
 public:
  HeadAllowance(HeadBudget& budget, std::string client, bool perClientLimit);
  ~HeadAllowance();
  HeadAllowance(const HeadAllowance&) = delete;
  HeadAllowance& operator=(const HeadAllowance&) = delete;

  std::size_t Limit() const { return kFreeHeadBytes + taken_; }
  // Raises the limit to `limit`; false, leaving it as it was, when the budget has not the bytes.
  bool GrowTo(std::size_t limit);
  void Reset();

 private:
  HeadBudget& budget_;
  std::string client_;
  bool perClientLimit_;
  std::size_t taken_ = 0;
};

}  // namespace stats
