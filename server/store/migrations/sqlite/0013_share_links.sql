-- Read-only links to one product's page (`uninstall-stats share`). The link's secret is a
-- 256-bit random token; only its SHA-256 is kept (`token_hash`, 64 hex digits), so that a copy
-- of the database opens no page. `id` is the link's public name for --list and --revoke. A link
-- lets its holder in until `expires_at` (Unix milliseconds) or until it is revoked.
CREATE TABLE share_links (
  id          TEXT    PRIMARY KEY,
  token_hash  TEXT    NOT NULL UNIQUE,
  product     TEXT    NOT NULL,
  created_at  INTEGER  NOT NULL,
  expires_at  INTEGER  NOT NULL,
  revoked_at  INTEGER
);
