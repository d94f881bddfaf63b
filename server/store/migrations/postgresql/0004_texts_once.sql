-- Each text once. A report keeps its raw bytes; the decoded text only where it differs from the
-- raw bytes read as UTF-8 (NULL for pure ASCII, as nearly every report is), and the product's and
-- the OS's raw bytes only where they differ from the decoded text. The typed text is the reason
-- text after "Other: ", so it is not kept apart. typed_texts keeps a 128-bit key of the text
-- (the first 16 bytes of its SHA-256) instead of the text, which made its primary key refuse
-- texts of more than about 8 KB that do not compress, and reads the text from its newest report
-- (last_id), which has it by definition and is deleted with it (both go by day and product).
--
-- What was stored must be what can be derived again: the migration fails (and changes nothing)
-- rather than drop a text that would come back different.
DO $check$
BEGIN
  IF EXISTS (SELECT 1 FROM reports
             WHERE (reason IS NOT DISTINCT FROM 6) <> (typed_text IS NOT NULL)
                OR typed_text <> substr(reason_text, 8)) THEN
    RAISE EXCEPTION 'a report''s typed text is not its reason text after "Other: "';
  END IF;
  IF EXISTS (SELECT 1 FROM typed_texts AS t LEFT JOIN reports AS r ON r.id = t.last_id
             WHERE r.typed_text IS DISTINCT FROM t.text OR r.product <> t.product
                OR r.day <> t.day OR r.os <> t.os) THEN
    RAISE EXCEPTION 'a typed text is not the text of its newest report';
  END IF;
END
$check$;

-- Dropped first, so that the rows the update writes anew no longer hold it.
ALTER TABLE reports DROP COLUMN typed_text;
ALTER TABLE reports ALTER COLUMN reason_text DROP NOT NULL,
                    ALTER COLUMN product_raw DROP NOT NULL,
                    ALTER COLUMN os_raw DROP NOT NULL;
UPDATE reports SET
  reason_text = CASE WHEN reason_raw = convert_to(reason_text, 'UTF8') THEN NULL ELSE reason_text END,
  product_raw = CASE WHEN product_raw = convert_to(product, 'UTF8') THEN NULL ELSE product_raw END,
  os_raw = CASE WHEN os_raw = convert_to(os, 'UTF8') THEN NULL ELSE os_raw END;
COMMENT ON COLUMN reports.reason_text IS 'NULL: reason_raw read as UTF-8';
COMMENT ON COLUMN reports.product_raw IS 'NULL: the UTF-8 bytes of product';
COMMENT ON COLUMN reports.os_raw IS 'NULL: the UTF-8 bytes of os';

ALTER TABLE typed_texts ADD COLUMN text_key BYTEA;
UPDATE typed_texts SET text_key = substring(sha256(convert_to(text, 'UTF8')) FROM 1 FOR 16);
ALTER TABLE typed_texts ALTER COLUMN text_key SET NOT NULL;
ALTER TABLE typed_texts DROP CONSTRAINT typed_texts_pkey;
ALTER TABLE typed_texts DROP COLUMN text;
ALTER TABLE typed_texts ADD PRIMARY KEY (product, day, os, text_key);

-- The id at the end of the report indexes, as SQLite's indexes have it (the rowid): an export
-- continues after the last (day, id) it read by entering the index there.
DROP INDEX reports_product_day;
DROP INDEX reports_day;
CREATE INDEX reports_product_day ON reports (product, day, id);
CREATE INDEX reports_day ON reports (day, id);

-- Every report with all its texts, as they were stored before: what the readers, the exports
-- and the tests read.
CREATE VIEW report_texts AS
SELECT id, received_at, day, product, reason,
       coalesce(reason_text, convert_from(reason_raw, 'UTF8')) AS reason_text,
       CASE WHEN reason = 6 THEN substr(coalesce(reason_text, convert_from(reason_raw, 'UTF8')), 8) END
         AS typed_text,
       os,
       coalesce(product_raw, convert_to(product, 'UTF8')) AS product_raw,
       reason_raw,
       coalesce(os_raw, convert_to(os, 'UTF8')) AS os_raw
FROM reports;

-- The typed texts with their text.
CREATE VIEW typed_text_rows AS
SELECT t.product, t.day, t.os, r.typed_text AS text, t.count, t.last_id
FROM typed_texts AS t JOIN report_texts AS r ON r.id = t.last_id;
