/*
 * Decides whether a share link still holds, hashes tokens into the form they are looked up by, and
 * opens the link store of the backend that the database string names.
 */
#include "ShareLinks.h"

#include <stdexcept>

#include "DatabaseUri.h"
#include "Sha256.h"

namespace stats {

std::unique_ptr<ShareLinks> OpenSqliteShareLinks(const std::string& path);
std::unique_ptr<ShareLinks> OpenPostgresShareLinks(const std::string& uri);

bool ShareLinkValid(const ShareLink& link, std::int64_t nowMs) {
  // The expiry itself is excluded: a link expiring at 1000 holds at 999 and not at 1000. Any
  // revocation time ends it, even one later than `nowMs`.
  return !link.revokedAtMs && nowMs < link.expiresAtMs;
}

std::string ShareTokenHash(std::string_view token) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  // All 32 bytes are kept, two digits each, unlike the shortened ReceiverKey.
  for (const std::uint8_t byte : Sha256(token)) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

std::unique_ptr<ShareLinks> OpenShareLinks(const std::string& database) {
  const DatabaseUri uri = [&] {
    try {
      return ParseDatabaseUri(database);
    } catch (const std::invalid_argument& error) {
      throw std::runtime_error(error.what());
    }
  }();
  return uri.kind == DatabaseUri::Sqlite ? OpenSqliteShareLinks(uri.target)
                                         : OpenPostgresShareLinks(uri.target);
}

}  // namespace stats
