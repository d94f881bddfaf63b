/*
 * Finds new findings, queues them per webhook, posts them, and mails the weekly digest, from one
 * loop on one thread. `Run` calls `Check` to fill `pending_`, `DeliverDue` to empty it and
 * `DigestDue` to send the mail, then sleeps until the earliest next moment. The ledger is asked
 * before something is sent and written after it went out, so a restart does not repeat what was
 * recorded. The queue, the ledger and the failure runs are used without a lock because they belong
 * to that thread once it runs; `mutex_` guards `stop_` alone.
 */
#include "PushService.h"

#include <algorithm>

#include "Digest.h"
#include "DigestSchedule.h"
#include "FindingMessage.h"
#include "FindingReading.h"
#include "MailMessage.h"
#include "ReportReader.h"
#include "SecureRandom.h"
#include "UtcDay.h"

namespace stats {

namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string Joined(const std::vector<std::string>& addresses) {
  std::string text;
  for (const std::string& address : addresses) text += (text.empty() ? "" : ", ") + address;
  return text;
}

}  // namespace

std::string BuildDigestMail(const std::string& database, const DigestWeek& week,
                            const std::string& dashboardUrl, const std::string& from,
                            const std::vector<std::string>& to, std::int64_t nowMs) {
  // The reader is a temporary that lives until `ReadDigest` returns. Subject, text and HTML are
  // then made from the same `digest`, so their figures cannot differ by reports that arrive in
  // between.
  const DigestContent digest = ReadDigest(*OpenReportReader(database), week, dashboardUrl);
  MailParts parts;
  parts.from = from;
  parts.to = to;
  parts.subject = DigestSubject(digest);
  parts.text = DigestText(digest);
  parts.html = DigestHtml(digest);
  parts.dateMs = nowMs;
  // URL-safe base64 holds '-' and '_' too, which a boundary and a Message-ID may hold.
  parts.boundaryToken = RandomUrlSafeText(18);
  return MailMessage(parts);
}

PushService::PushService(PushSettings settings)
    : settings_(std::move(settings)),
      webhookRuns_(settings_.webhooks.size()),
      random_(std::random_device{}()) {
  // Keys stand in the order of `settings_.webhooks`, so one index serves the URLs, the keys and
  // `webhookRuns_`.
  for (const std::string& url : settings_.webhooks) webhookKeys_.push_back(ReceiverKey(url));
}

PushService::~PushService() { Stop(); }

void PushService::Start() {
  thread_ = std::thread([this] { Run(); });
}

void PushService::Stop() {
  {
    // Set under the lock so that the thread cannot miss it between testing `stop_` and going to
    // sleep. The lock is released before the join, because `Run` needs it to finish.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // Not joinable before `Start` or after an earlier `Stop`, so the destructor may call this again.
  if (thread_.joinable()) thread_.join();
}

void PushService::Log(LogPriority priority, const std::string& line) const {
  if (settings_.log) settings_.log(priority, line);
}

PushLedger& PushService::Ledger() {
  // Opened on first use and again after an error handler has reset it, so a broken connection is
  // replaced at the next call.
  if (!ledger_) ledger_ = OpenPushLedger(settings_.database);
  return *ledger_;
}

std::int64_t PushService::NextTry(int failures, std::int64_t nowMs) {
  std::uniform_real_distribution<double> jitter(0.0, 1.0);
  return nowMs + RetryDelay(failures, jitter(random_), settings_.retry).count();
}

void PushService::Failed(Failing& run, const std::string& receiver, const std::string& error) {
  // Counted even while nothing is logged, since `Delivered` reports the number of tries at the end
  // of the run.
  ++run.tries;
  if (run.failing) return;
  run.failing = true;
  Log(LogPriority::Warning, "alerts: cannot deliver to " + receiver + ": " + error +
      "; trying again after growing pauses (said once until it works again)");
}

void PushService::Delivered(Failing& run, const std::string& receiver) {
  if (run.failing) {
    Log(LogPriority::Notice, "alerts: " + receiver + " takes deliveries again after " + std::to_string(run.tries) +
        " failed tries");
  }
  run = Failing{};
}

void PushService::Run() {
  std::int64_t nextCheck = NowMs();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    // The work runs unlocked, so `Stop` can set `stop_` during a slow delivery.
    lock.unlock();
    const std::int64_t now = NowMs();
    if (now >= nextCheck && !settings_.webhooks.empty()) {
      Check(now);
      nextCheck = now + settings_.checkInterval.count();
    }
    DeliverDue(NowMs());
    // Without webhooks there are no checks to wait for, so the loop wakes at least once an hour;
    // pending findings or the digest can only bring the time forward.
    std::int64_t wake = settings_.webhooks.empty() ? NowMs() + 3600 * 1000 : nextCheck;
    for (const Pending& pending : pending_) wake = std::min(wake, pending.nextTryMs);
    // This call also sends the digest when it is due, not just computes a time.
    if (settings_.digest) wake = std::min(wake, DigestDue(NowMs()));
    lock.lock();
    const auto until = std::chrono::system_clock::time_point(std::chrono::milliseconds(wake));
    // The predicate is tested before sleeping, so a stop that came during the unlocked work ends
    // the wait at once.
    wake_.wait_until(lock, until, [this] { return stop_; });
  }
}

void PushService::Check(std::int64_t nowMs) {
  std::size_t found = 0, added = 0;
  try {
    const auto reader = OpenReportReader(settings_.database);
    const std::vector<Finding> findings =
        ReadFindings(*reader, DaysEndingOn(DayOfMs(nowMs)), std::nullopt);
    found = findings.size();
    for (std::size_t webhook = 0; webhook < settings_.webhooks.size(); ++webhook) {
      for (const Finding& finding : findings) {
        // The ledger knows delivered findings only, so the queue is searched too. Product and
        // reason decide, not the period: a finding still waiting tomorrow is not queued a second
        // time because its days have moved on.
        const bool waiting = std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) {
          return p.webhook == webhook && p.finding.product == finding.product &&
                 p.finding.reason == finding.reason;
        });
        if (waiting || pending_.size() >= MaxPendingFindings) continue;
        const SentFinding sent{finding.product, finding.reason, webhookKeys_[webhook],
                               finding.period.recentFirst, finding.period.recentLast};
        if (Ledger().FindingSent(sent)) continue;
        pending_.push_back(
            Pending{webhook, finding, FindingJson(finding, settings_.dashboardUrl), 0, nowMs});
        ++added;
      }
    }
    if (checkRun_.failing) Log(LogPriority::Notice, "alerts: the findings can be read again");
    checkRun_ = Failing{};
  } catch (const std::exception& error) {
    // Findings queued before the error stay in `pending_`, and the next check sees them as
    // waiting. `firstCheck_` also stays true, so the summary is logged after the first check that
    // succeeds.
    ledger_.reset();
    if (!checkRun_.failing) Log(LogPriority::Error, std::string("alerts: cannot read the findings: ") + error.what());
    checkRun_.failing = true;
    return;
  }
  if (firstCheck_ || added > 0) {
    Log(LogPriority::Info, "alerts: " + std::to_string(found) + (found == 1 ? " finding" : " findings") +
        " in the last 7 days, " + std::to_string(added) + " new to send to " +
        std::to_string(settings_.webhooks.size()) +
        (settings_.webhooks.size() == 1 ? " webhook" : " webhooks"));
  }
  firstCheck_ = false;
}

void PushService::DeliverDue(std::int64_t nowMs) {
  for (std::size_t i = 0; i < pending_.size();) {
    {
      // Looked at before each delivery, so that `Stop` waits for the one under way and not for the
      // whole queue.
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
    }
    Pending& pending = pending_[i];
    if (pending.nextTryMs > nowMs) {
      ++i;
      continue;
    }
    const std::string& url = settings_.webhooks[pending.webhook];
    const DeliveryResult result = PostJson(url, pending.body, settings_.caFile);
    if (!result.delivered) {
      // The clock is read anew, because the try itself may have taken long and the pause should
      // start at its end.
      pending.nextTryMs = NextTry(++pending.failures, NowMs());
      Failed(webhookRuns_[pending.webhook], UrlForLog(url), result.error);
      ++i;
      continue;
    }
    Delivered(webhookRuns_[pending.webhook], UrlForLog(url));
    const Finding& finding = pending.finding;
    try {
      // Recorded after the delivery, not before: if the process ends in between, the finding may
      // go out twice but is not lost.
      Ledger().RecordFinding({finding.product, finding.reason, webhookKeys_[pending.webhook],
                              finding.period.recentFirst, finding.period.recentLast},
                             NowMs());
    } catch (const std::exception& error) {
      // Delivered all the same; only a restart before the next check could send it again.
      ledger_.reset();
      Log(LogPriority::Error, std::string("alerts: delivered, but cannot record it in the database: ") + error.what());
    }
    // `pending` and `finding` refer into the vector and are invalid from here. `i` stays, as the
    // next entry has moved into its place.
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

std::int64_t PushService::DigestDue(std::int64_t nowMs) {
  const DigestSettings& digest = *settings_.digest;
  const std::int64_t moment = LatestDigestMoment(nowMs, digest.weekday, digest.hour);
  const std::int64_t nextMoment = moment + 7 * 24 * 3600 * 1000LL;
  const DigestWeek week = WeekBefore(moment);
  // A moment missed by `DigestCatchUpMs` or more is given up, and the next one is a week later.
  if (nowMs - moment >= DigestCatchUpMs || digestDoneWeek_ == week.firstDay) return nextMoment;
  // The loop also wakes for webhooks, so the pause after a failure has to be held here.
  if (digestNextTryMs_ > nowMs) return digestNextTryMs_;
  const std::string receiver = ReceiverKey(Joined(digest.to));
  const std::string server = UrlForLog(digest.server.url);
  try {
    // `digestDoneWeek_` is empty after a restart; the ledger then tells whether this week went out
    // to this list of receivers.
    if (Ledger().DigestSent(week.firstDay, receiver)) {
      digestDoneWeek_ = week.firstDay;
      Log(LogPriority::Info, "alerts: the digest of " + FormatUtcDay(week.firstDay) + " to " +
          FormatUtcDay(week.lastDay) + " was sent already");
      return nextMoment;
    }
    const std::string mail = BuildDigestMail(settings_.database, week, settings_.dashboardUrl,
                                             digest.from, digest.to, nowMs);
    const DeliveryResult result = SendMail(digest.server, digest.from, digest.to, mail);
    if (!result.delivered) throw std::runtime_error(result.error);
    Delivered(digestRun_, server);
    // Set before the ledger is written, because the handler below reads it to tell a failed record
    // from a failed sending. With the week marked, a failed record does not send the mail again
    // while the process runs.
    digestDoneWeek_ = week.firstDay;
    digestFailures_ = 0;
    Log(LogPriority::Info, "alerts: sent the digest of " + FormatUtcDay(week.firstDay) + " to " +
        FormatUtcDay(week.lastDay) + " to " + Joined(digest.to));
    Ledger().RecordDigest(week.firstDay, receiver, NowMs());
    return nextMoment;
  } catch (const std::exception& error) {
    ledger_.reset();
    if (digestDoneWeek_ == week.firstDay) {
      Log(LogPriority::Error, std::string("alerts: sent the digest, but cannot record it in the database: ") +
          error.what());
      return nextMoment;
    }
    Failed(digestRun_, server, error.what());
    digestNextTryMs_ = NextTry(++digestFailures_, NowMs());
    return digestNextTryMs_;
  }
}

}  // namespace stats
