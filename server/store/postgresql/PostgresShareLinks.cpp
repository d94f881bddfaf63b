#include <memory>
#include <string>

#include "PgConnection.h"
#include "ShareLinks.h"

namespace stats {

namespace {

PgParam Text(const std::string& value) { return PgParam{std::string_view(value), false}; }

constexpr const char* Columns =
    "id, token_hash, product, created_at, expires_at, revoked_at FROM share_links";

std::vector<ShareLink> LinksOf(const PgResult& result) {
  std::vector<ShareLink> links;
  for (int row = 0; row < result.Rows(); ++row) {
    ShareLink link;
    link.id = std::string(result.Value(row, 0));
    link.tokenHash = std::string(result.Value(row, 1));
    link.product = std::string(result.Value(row, 2));
    link.createdAtMs = std::stoll(std::string(result.Value(row, 3)));
    link.expiresAtMs = std::stoll(std::string(result.Value(row, 4)));
    if (!result.IsNull(row, 5)) link.revokedAtMs = std::stoll(std::string(result.Value(row, 5)));
    links.push_back(std::move(link));
  }
  return links;
}

// The links on PostgreSQL, through a connection of their own; each statement commits by itself.
class PostgresShareLinks : public ShareLinks {
 public:
  explicit PostgresShareLinks(const std::string& uri) : connection_(uri) {}

  void Add(const ShareLink& link) override {
    const std::string created = std::to_string(link.createdAtMs);
    const std::string expires = std::to_string(link.expiresAtMs);
    connection_.Exec(
        "INSERT INTO share_links (id, token_hash, product, created_at, expires_at) "
        "VALUES ($1, $2, $3, $4, $5)",
        {Text(link.id), Text(link.tokenHash), Text(link.product), Text(created), Text(expires)});
  }

  std::optional<ShareLink> FindByHash(const std::string& tokenHash) override {
    auto links = LinksOf(connection_.Exec(
        std::string("SELECT ") + Columns + " WHERE token_hash = $1", {Text(tokenHash)}));
    if (links.empty()) return std::nullopt;
    return std::move(links.front());
  }

  std::vector<ShareLink> List() override {
    return LinksOf(
        connection_.Exec(std::string("SELECT ") + Columns + " ORDER BY created_at DESC, id"));
  }

  bool Revoke(const std::string& id, std::int64_t nowMs) override {
    const std::string now = std::to_string(nowMs);
    return connection_
               .Exec(
                   "UPDATE share_links SET revoked_at = $1 WHERE id = $2 AND revoked_at IS NULL "
                   "RETURNING id",
                   {Text(now), Text(id)})
               .Rows() > 0;
  }

 private:
  PgConnection connection_;
};

}  // namespace

std::unique_ptr<ShareLinks> OpenPostgresShareLinks(const std::string& uri) {
  return std::make_unique<PostgresShareLinks>(uri);
}

}  // namespace stats
