#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stats {

// One read-only link to a product's page, as share_links (migration 0013) keeps it: never the
// token itself, only ShareTokenHash of it.
struct ShareLink {
  std::string id;  // the public name, for --list and --revoke
  std::string tokenHash;
  std::string product;
  std::int64_t createdAtMs = 0, expiresAtMs = 0;
  std::optional<std::int64_t> revokedAtMs;
};

// Whether a link lets its holder in at `nowMs`: not revoked, and before its expiry.
bool ShareLinkValid(const ShareLink& link, std::int64_t nowMs);

// The SHA-256 of a link's token as 64 lower-case hex digits: what share_links keeps and looks up.
std::string ShareTokenHash(std::string_view token);

// The share links in the database, through a connection of their own (`share` writes them, the
// dashboard looks them up). One thread at a time; every call throws std::runtime_error when the
// database fails.
class ShareLinks {
 public:
  virtual ~ShareLinks() = default;
  // Stores a new link (its id and hash unique; the random token makes a clash unheard of, and
  // the database refuses one, which then throws).
  virtual void Add(const ShareLink& link) = 0;
  // The link whose token has this hash, revoked or expired ones too; nullopt when none has.
  virtual std::optional<ShareLink> FindByHash(const std::string& tokenHash) = 0;
  // Every link, newest first.
  virtual std::vector<ShareLink> List() = 0;
  // Revokes the link `id` at `nowMs`; false when there is none of that id or it was revoked
  // already.
  virtual bool Revoke(const std::string& id, std::int64_t nowMs) = 0;
};

// The links of "sqlite:PATH" (the file must exist and be migrated) or of a libpq URI. Throws
// std::runtime_error saying what failed.
std::unique_ptr<ShareLinks> OpenShareLinks(const std::string& database);

}  // namespace stats
