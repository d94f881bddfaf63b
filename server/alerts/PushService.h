#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CurlTransport.h"
#include "DigestSchedule.h"
#include "Findings.h"
#include "LogPriority.h"
#include "PushLedger.h"
#include "RetryDelay.h"

namespace stats {

// The weekly digest's settings of `serve`.
struct DigestSettings {
  MailServer server;
  std::string from;
  std::vector<std::string> to;
  int weekday = 0;  // 0 Monday ... 6 Sunday
  int hour = 8;     // UTC (the maker's zone once the server knows it)
};

struct PushSettings {
  std::string database;
  std::vector<std::string> webhooks;  // http:// or https:// URLs
  std::string caFile;                 // the authorities of https:// webhooks; empty: the system's
  std::optional<DigestSettings> digest;
  std::string dashboardUrl;  // what findings and digests link to
  // How often the findings are read again; the first time at Start.
  std::chrono::milliseconds checkInterval{std::chrono::minutes(15)};
  RetryPolicy retry;
  EventLogger log;
};

// Findings not yet delivered that are kept at most; past it, new ones wait for a later check.
// A webhook down for days must not grow the server's memory without bound.
constexpr std::size_t MaxPendingFindings = 1000;

// Pushes what changed: sends each new finding once to every webhook, as a JSON POST, and the
// weekly digest by mail. Runs on a thread of its own, apart from ingest and the dashboard, with
// connections of its own to the database (a reader for the findings, the ledger that remembers
// what was sent, migration 0011), so that a slow or dead receiver never holds up a report. A
// failed delivery is tried again after growing pauses (RetryDelay) until it works; the log says
// once when a receiver starts failing and once when it takes deliveries again, however many
// tries fall between. Start once; Stop (or the destructor) ends the thread after the delivery
// under way, which is bounded by the transport's timeouts.
class PushService {
 public:
  explicit PushService(PushSettings settings);
  ~PushService();
  PushService(const PushService&) = delete;
  PushService& operator=(const PushService&) = delete;

  void Start();
  void Stop();

 private:
  struct Pending {
    std::size_t webhook = 0;
    Finding finding;
    std::string body;
    int failures = 0;
    std::int64_t nextTryMs = 0;
  };
  // A run of failures of one receiver, so that it is logged once.
  struct Failing {
    bool failing = false;
    int tries = 0;
  };

  void Run();
  void Check(std::int64_t nowMs);
  void DeliverDue(std::int64_t nowMs);
  // The digest, when due; returns when to look at it again.
  std::int64_t DigestDue(std::int64_t nowMs);
  PushLedger& Ledger();
  void Failed(Failing& run, const std::string& receiver, const std::string& error);
  void Delivered(Failing& run, const std::string& receiver);
  std::int64_t NextTry(int failures, std::int64_t nowMs);
  void Log(LogPriority priority, const std::string& line) const;

  const PushSettings settings_;
  std::vector<std::string> webhookKeys_;
  std::unique_ptr<PushLedger> ledger_;
  std::vector<Pending> pending_;
  std::vector<Failing> webhookRuns_;
  Failing digestRun_, checkRun_;
  std::optional<std::int64_t> digestDoneWeek_;  // the first day of the week last sent
  int digestFailures_ = 0;
  std::int64_t digestNextTryMs_ = 0;
  bool firstCheck_ = true;
  std::mt19937 random_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

// The digest of `week` as a ready mail (both parts), read through a reader of `database`; for the
// service and for `uninstall-stats digest`. Throws std::runtime_error when the database fails.
std::string BuildDigestMail(const std::string& database, const DigestWeek& week,
                            const std::string& dashboardUrl, const std::string& from,
                            const std::vector<std::string>& to, std::int64_t nowMs);

}  // namespace stats
