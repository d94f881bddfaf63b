-- Every report as received; nothing about the sender (no address, no headers).
CREATE TABLE reports (
  id           BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  received_at  BIGINT  NOT NULL,
  day          INTEGER NOT NULL,
  product      TEXT    NOT NULL,
  reason       INTEGER,
  reason_text  TEXT    NOT NULL,
  typed_text   TEXT,
  os           TEXT    NOT NULL,
  product_raw  BYTEA   NOT NULL,
  reason_raw   BYTEA   NOT NULL,
  os_raw       BYTEA   NOT NULL
);
CREATE INDEX reports_product_day ON reports (product, day);
CREATE INDEX reports_day ON reports (day);

-- Kept in the same transaction as each batch, so that summaries read days, not reports.
-- reason -1: a reason text that is none of the seven.
CREATE TABLE daily_counts (
  product  TEXT    NOT NULL,
  day      INTEGER NOT NULL,
  reason   INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  count    BIGINT  NOT NULL,
  PRIMARY KEY (product, day, reason, os)
);
CREATE INDEX daily_counts_day ON daily_counts (day);

-- The typed "Other" texts, identical texts of one product, day and OS grouped; last_id is the
-- newest report with the text, for keyset paging newest first.
CREATE TABLE typed_texts (
  product   TEXT    NOT NULL,
  day       INTEGER NOT NULL,
  os        TEXT    NOT NULL,
  text      TEXT    NOT NULL,
  count     BIGINT  NOT NULL,
  last_id   BIGINT  NOT NULL,
  PRIMARY KEY (product, day, os, text)
);
CREATE INDEX typed_texts_newest ON typed_texts (product, day DESC, last_id DESC);
