-- Each text once. A report keeps its raw bytes; the decoded text only where it differs from the
-- raw bytes read as UTF-8 (NULL for pure ASCII, as nearly every report is), and the product's and
-- the OS's raw bytes only where they differ from the decoded text. The typed text is the reason
-- text after "Other: ", so it is not kept apart. typed_texts keeps a 128-bit key of the text
-- (the first 16 bytes of its SHA-256, computed by typed_text_key(), which the program defines
-- on the connection that migrates) and reads the text from its newest report (last_id), which
-- has it by definition and is deleted with it (both go by day and product).
--
-- What was stored must be what can be derived again: the migration fails (and leaves the file
-- as it was) rather than drop a text that would come back different.
CREATE TEMP TABLE texts_once_check (derivable INTEGER CONSTRAINT typed_text_is_derivable CHECK (derivable));
INSERT INTO texts_once_check
SELECT 0 FROM reports
WHERE (reason IS 6) <> (typed_text IS NOT NULL) OR typed_text <> substr(reason_text, 8)
LIMIT 1;
INSERT INTO texts_once_check
SELECT 0 FROM typed_texts AS t LEFT JOIN reports AS r ON r.id = t.last_id
WHERE r.typed_text IS NOT t.text OR r.product <> t.product OR r.day <> t.day OR r.os <> t.os
LIMIT 1;
DROP TABLE texts_once_check;

CREATE TABLE reports_new (
  id           INTEGER PRIMARY KEY,
  received_at  INTEGER NOT NULL,
  day          INTEGER NOT NULL,
  product      TEXT    NOT NULL,
  reason       INTEGER,
  os           TEXT    NOT NULL,
  reason_raw   BLOB    NOT NULL,
  reason_text  TEXT,  -- NULL: reason_raw read as UTF-8
  product_raw  BLOB,  -- NULL: the UTF-8 bytes of product
  os_raw       BLOB   -- NULL: the UTF-8 bytes of os
);
INSERT INTO reports_new (id, received_at, day, product, reason, os, reason_raw, reason_text,
                         product_raw, os_raw)
SELECT id, received_at, day, product, reason, os, reason_raw,
       CASE WHEN reason_raw = CAST(reason_text AS BLOB) THEN NULL ELSE reason_text END,
       CASE WHEN product_raw = CAST(product AS BLOB) THEN NULL ELSE product_raw END,
       CASE WHEN os_raw = CAST(os AS BLOB) THEN NULL ELSE os_raw END
FROM reports ORDER BY id;
DROP TABLE reports;
ALTER TABLE reports_new RENAME TO reports;
CREATE INDEX reports_product_day ON reports (product, day);
CREATE INDEX reports_day ON reports (day);

CREATE TABLE typed_texts_new (
  product   TEXT    NOT NULL,
  day       INTEGER NOT NULL,
  os        TEXT    NOT NULL,
  text_key  BLOB    NOT NULL,
  count     INTEGER NOT NULL,
  last_id   INTEGER NOT NULL,
  PRIMARY KEY (product, day, os, text_key)
);
INSERT INTO typed_texts_new (product, day, os, text_key, count, last_id)
SELECT product, day, os, typed_text_key(text), count, last_id FROM typed_texts;
DROP TABLE typed_texts;
ALTER TABLE typed_texts_new RENAME TO typed_texts;
CREATE INDEX typed_texts_newest ON typed_texts (product, day DESC, last_id DESC);
CREATE INDEX typed_texts_all_newest ON typed_texts (day DESC, last_id DESC);

-- Every report with all its texts, as they were stored before: what the readers, the exports
-- and the tests read.
CREATE VIEW report_texts AS
SELECT id, received_at, day, product, reason,
       coalesce(reason_text, CAST(reason_raw AS TEXT)) AS reason_text,
       CASE WHEN reason = 6 THEN substr(coalesce(reason_text, CAST(reason_raw AS TEXT)), 8) END
         AS typed_text,
       os,
       coalesce(product_raw, CAST(product AS BLOB)) AS product_raw,
       reason_raw,
       coalesce(os_raw, CAST(os AS BLOB)) AS os_raw
FROM reports;

-- The typed texts with their text.
CREATE VIEW typed_text_rows AS
SELECT t.product, t.day, t.os, r.typed_text AS text, t.count, t.last_id
FROM typed_texts AS t JOIN report_texts AS r ON r.id = t.last_id;
