/*
 * Keeps share links in the share_links table of an existing SQLite database. Both reads use one
 * column list and turn its rows into links with LinkOf. Revoking keeps the row and only stamps its
 * time, so a revoked link still appears in the list.
 */
#include <memory>
#include <string>

#include "ShareLinks.h"
#include "SqliteDatabase.h"

namespace stats {

namespace {

// LinkOf reads these columns by position, 0 to 5, so the two must change together.
const std::string Select =
    "SELECT id, token_hash, product, created_at, expires_at, revoked_at FROM share_links";

ShareLink LinkOf(const SqliteStatement& row) {
  ShareLink link;
  link.id = std::string(row.ColumnText(0));
  link.tokenHash = std::string(row.ColumnText(1));
  link.product = std::string(row.ColumnText(2));
  link.createdAtMs = row.ColumnInt(3);
  link.expiresAtMs = row.ColumnInt(4);
  if (!row.ColumnIsNull(5)) link.revokedAtMs = row.ColumnInt(5);
  return link;
}

// The links on the SQLite file, through a connection of their own; each write is one statement
// in a transaction of its own, which the writer waits for (its busy timeout) as for the
// ledger's.
class SqliteShareLinks : public ShareLinks {
 public:
  explicit SqliteShareLinks(const std::string& path) : db_(path, ExistingDatabaseOptions()) {}

  // revoked_at is not among the columns, so a revokedAtMs set in `link` is not stored.
  void Add(const ShareLink& link) override {
    SqliteStatement insert(db_,
                           "INSERT INTO share_links (id, token_hash, product, created_at, "
                           "expires_at) VALUES (?, ?, ?, ?, ?)");
    insert.BindText(1, link.id);
    insert.BindText(2, link.tokenHash);
    insert.BindText(3, link.product);
    insert.BindInt(4, link.createdAtMs);
    insert.BindInt(5, link.expiresAtMs);
    insert.Run();
  }

  // The query filters on neither expires_at nor revoked_at: an expired or revoked link is returned
  // too, with its times.
  std::optional<ShareLink> FindByHash(const std::string& tokenHash) override {
    const std::string sql = Select + " WHERE token_hash = ?";
    SqliteStatement query(db_, sql.c_str());
    query.BindText(1, tokenHash);
    if (!query.Step()) return std::nullopt;
    return LinkOf(query);
  }

  std::vector<ShareLink> List() override {
    // The id settles the order of links created in the same millisecond.
    const std::string sql = Select + " ORDER BY created_at DESC, id";
    SqliteStatement query(db_, sql.c_str());
    std::vector<ShareLink> links;
    while (query.Step()) links.push_back(LinkOf(query));
    return links;
  }

  // Only a link not yet revoked matches, so the first revocation's time stays; a second call
  // returns false, as for an unknown id.
  bool Revoke(const std::string& id, std::int64_t nowMs) override {
    SqliteStatement update(db_,
                           "UPDATE share_links SET revoked_at = ? WHERE id = ? AND revoked_at IS "
                           "NULL RETURNING id");
    update.BindInt(1, nowMs);
    update.BindText(2, id);
    const bool revoked = update.Step();
    // Stepping until no row is left finishes the statement, and with it the transaction that holds
    // the change.
    while (revoked && update.Step()) {
    }
    return revoked;
  }

 private:
  SqliteDatabase db_;
};

}  // namespace

std::unique_ptr<ShareLinks> OpenSqliteShareLinks(const std::string& path) {
  return std::make_unique<SqliteShareLinks>(path);
}

}  // namespace stats
