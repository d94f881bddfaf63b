#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace stats {

// A finding sent to one receiver: a product's reason whose share rose in the window from
// `firstDay` to `lastDay` (UTC day numbers, both included).
struct SentFinding {
  std::string product;
  int reason = 0;
  std::string receiver;  // ReceiverKey of the webhook's URL
  std::int64_t firstDay = 0, lastDay = 0;
};

// What the server has pushed (webhook findings, weekly digests), kept in the database
// (sent_findings and sent_digests, migration 0011) so that a restart pushes nothing twice. One
// connection of its own, beside the writer's: each record is one small transaction. One thread
// at a time; every call throws std::runtime_error when the database fails.
class PushLedger {
 public:
  virtual ~PushLedger() = default;
  // Whether a finding of the same product and reason went to the same receiver for a window that
  // overlaps this one's: then it is the same rise seen again, not a new one.
  virtual bool FindingSent(const SentFinding& finding) = 0;
  // Records the finding as sent (once; recording it again changes nothing).
  virtual void RecordFinding(const SentFinding& finding, std::int64_t sentAtMs) = 0;
  // Whether the digest of the week that begins on `weekFirstDay` went to `receiver`
  // (ReceiverKey of the address), and recording that it did.
  virtual bool DigestSent(std::int64_t weekFirstDay, const std::string& receiver) = 0;
  virtual void RecordDigest(std::int64_t weekFirstDay, const std::string& receiver,
                            std::int64_t sentAtMs) = 0;
};

// The ledger of "sqlite:PATH" (the file must exist and be migrated: `serve` opens the store
// first) or of a libpq URI. Throws std::runtime_error saying what failed.
std::unique_ptr<PushLedger> OpenPushLedger(const std::string& database);

// The receiver's key in the ledger: the first 128 bits of the SHA-256 of its URL or address, as
// 32 lower-case hex digits. A webhook's URL often holds its secret; the key tells receivers
// apart without keeping it.
std::string ReceiverKey(std::string_view address);

}  // namespace stats
