/*
 * Picks the ledger backend from the parsed database string, and derives the key that stands for a
 * receiver in its records.
 */
#include "PushLedger.h"

#include <stdexcept>

#include "DatabaseUri.h"
#include "Sha256.h"

namespace stats {

std::unique_ptr<PushLedger> OpenSqlitePushLedger(const std::string& path);
std::unique_ptr<PushLedger> OpenPostgresPushLedger(const std::string& uri);

std::unique_ptr<PushLedger> OpenPushLedger(const std::string& database) {
  const DatabaseUri uri = [&] {
    try {
      return ParseDatabaseUri(database);
    } catch (const std::invalid_argument& error) {
      throw std::runtime_error(error.what());
    }
  }();
  return uri.kind == DatabaseUri::Sqlite ? OpenSqlitePushLedger(uri.target)
                                         : OpenPostgresPushLedger(uri.target);
}

std::string ReceiverKey(std::string_view address) {
  static const char digits[] = "0123456789abcdef";
  const auto hash = Sha256(address);
  std::string key;
  // Half of the 32 hash bytes, high nibble first: 0x0a gives "0a", so the length is fixed at 32.
  // Another length or digit case would not match keys already stored.
  for (std::size_t i = 0; i < 16; ++i) {
    key += digits[hash[i] >> 4];
    key += digits[hash[i] & 15];
  }
  return key;
}

}  // namespace stats
