-- What the server has pushed, so that a restart pushes nothing twice. A finding (a reason whose
-- share of a product's reports rose, server/trends) is sent once to each receiver: `receiver` is
-- the first 128 bits of the SHA-256 of the webhook's URL as hex (the URL itself may hold a
-- secret, and a digest of it tells receivers apart as well), and the period is the finding's
-- recent window (days, both ends included). A finding whose window overlaps one already sent
-- for the same product, reason and receiver is the same rise seen a day later, not a new one.
CREATE TABLE sent_findings (
  product    TEXT    NOT NULL,
  reason     INTEGER NOT NULL,
  receiver   TEXT    NOT NULL,
  last_day   BIGINT  NOT NULL,
  first_day  BIGINT  NOT NULL,
  sent_at    BIGINT  NOT NULL,
  PRIMARY KEY (product, reason, receiver, last_day, first_day)
);

-- The weekly digests sent: one a week (its first day) and recipient (the address's digest, as
-- above).
CREATE TABLE sent_digests (
  week_first_day  BIGINT  NOT NULL,
  receiver        TEXT    NOT NULL,
  sent_at         BIGINT  NOT NULL,
  PRIMARY KEY (week_first_day, receiver)
);
