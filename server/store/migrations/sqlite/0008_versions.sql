-- The product's version, split by the server off the end of the product code the program sent
-- ("Velmora Studio 2.4.1": product "Velmora Studio", version "2.4.1"; SplitProductVersion in
-- server/report), '' where the code names none. Reports stored before this step keep the
-- product they were stored under and get '': the codes of that time were sent without the
-- server knowing any rule, a trailing number in them ("Product 2024") was the maker's name
-- for the product, and renaming products under the maker's allow list, purges and bookmarks
-- is not for a migration to decide. Adding the column with a constant default rewrites nothing.
ALTER TABLE reports ADD COLUMN version TEXT NOT NULL DEFAULT '';

-- The version is the last column of the keys of daily_counts and typed_texts, so that every
-- reading by product and day goes on using the same ranges, and a version narrows them. The
-- coarser sums (product_days, monthly_counts, the totals over every product) keep no version:
-- they add up every version, so their triggers stay what they were. A key cannot be changed in
-- place: both tables are copied, their triggers and the views over them made anew.
DROP VIEW typed_text_rows;
DROP VIEW report_texts;
DROP TRIGGER daily_counts_rollup_insert;
DROP TRIGGER daily_counts_rollup_update;
DROP TRIGGER daily_counts_rollup_delete;
DROP TRIGGER daily_counts_totals_delete;

CREATE TABLE daily_counts_new (
  product  TEXT    NOT NULL,
  day      INTEGER NOT NULL,
  reason   INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  version  TEXT    NOT NULL DEFAULT '',
  count    INTEGER NOT NULL,
  PRIMARY KEY (product, day, reason, os, version)
);
INSERT INTO daily_counts_new (product, day, reason, os, version, count)
SELECT product, day, reason, os, '', count FROM daily_counts ORDER BY product, day, reason, os;
DROP TABLE daily_counts;
ALTER TABLE daily_counts_new RENAME TO daily_counts;
CREATE INDEX daily_counts_day ON daily_counts (day);

CREATE TABLE typed_texts_new (
  product     TEXT    NOT NULL,
  day         INTEGER NOT NULL,
  os          TEXT    NOT NULL,
  text_key    BLOB    NOT NULL,
  version     TEXT    NOT NULL DEFAULT '',
  count       INTEGER NOT NULL,
  last_id     INTEGER NOT NULL,
  search_key  TEXT    NOT NULL DEFAULT '',
  PRIMARY KEY (product, day, os, text_key, version)
);
INSERT INTO typed_texts_new (product, day, os, text_key, version, count, last_id, search_key)
SELECT product, day, os, text_key, '', count, last_id, search_key FROM typed_texts;
DROP TABLE typed_texts;
ALTER TABLE typed_texts_new RENAME TO typed_texts;
CREATE INDEX typed_texts_newest ON typed_texts (product, day DESC, last_id DESC);
CREATE INDEX typed_texts_all_newest ON typed_texts (day DESC, last_id DESC);

-- Each version of a product: its reports and the first day that has any, for the page's list of
-- versions and the markers on its chart of days, whatever the period shown. A batch adds to it
-- (its own sums per product and version); a deletion from daily_counts takes its count off by
-- the trigger below and moves first_day on to the first day still stored.
CREATE TABLE product_versions (
  product    TEXT    NOT NULL,
  version    TEXT    NOT NULL,
  first_day  INTEGER NOT NULL,
  count      INTEGER NOT NULL,
  PRIMARY KEY (product, version)
) WITHOUT ROWID;
INSERT INTO product_versions (product, version, first_day, count)
SELECT product, '', min(day), sum(count) FROM daily_counts GROUP BY product;

CREATE TRIGGER daily_counts_rollup_insert AFTER INSERT ON daily_counts
BEGIN
  INSERT INTO product_days (product, day, count) VALUES (NEW.product, NEW.day, NEW.count)
  ON CONFLICT (product, day) DO UPDATE SET count = count + excluded.count;
  INSERT INTO monthly_counts (product, month, reason, os, count)
  VALUES (NEW.product, NEW.day - CAST(strftime('%d', NEW.day * 86400, 'unixepoch') AS INTEGER) + 1,
          NEW.reason, NEW.os, NEW.count)
  ON CONFLICT (product, month, reason, os) DO UPDATE SET count = count + excluded.count;
END;

CREATE TRIGGER daily_counts_rollup_update AFTER UPDATE OF count ON daily_counts
BEGIN
  UPDATE product_days SET count = count + NEW.count - OLD.count
  WHERE product = NEW.product AND day = NEW.day;
  UPDATE monthly_counts SET count = count + NEW.count - OLD.count
  WHERE product = NEW.product
    AND month = NEW.day - CAST(strftime('%d', NEW.day * 86400, 'unixepoch') AS INTEGER) + 1
    AND reason = NEW.reason AND os = NEW.os;
END;

CREATE TRIGGER daily_counts_rollup_delete AFTER DELETE ON daily_counts
BEGIN
  UPDATE product_days SET count = count - OLD.count WHERE product = OLD.product AND day = OLD.day;
  DELETE FROM product_days WHERE product = OLD.product AND day = OLD.day AND count <= 0;
  UPDATE monthly_counts SET count = count - OLD.count
  WHERE product = OLD.product
    AND month = OLD.day - CAST(strftime('%d', OLD.day * 86400, 'unixepoch') AS INTEGER) + 1
    AND reason = OLD.reason AND os = OLD.os;
  DELETE FROM monthly_counts
  WHERE product = OLD.product
    AND month = OLD.day - CAST(strftime('%d', OLD.day * 86400, 'unixepoch') AS INTEGER) + 1
    AND reason = OLD.reason AND os = OLD.os AND count <= 0;
END;

CREATE TRIGGER daily_counts_totals_delete AFTER DELETE ON daily_counts
BEGIN
  UPDATE daily_totals SET count = count - OLD.count
  WHERE day = OLD.day AND reason = OLD.reason AND os = OLD.os;
  DELETE FROM daily_totals
  WHERE day = OLD.day AND reason = OLD.reason AND os = OLD.os AND count <= 0;
  UPDATE monthly_totals SET count = count - OLD.count
  WHERE month = OLD.day - CAST(strftime('%d', OLD.day * 86400, 'unixepoch') AS INTEGER) + 1
    AND reason = OLD.reason AND os = OLD.os;
  DELETE FROM monthly_totals
  WHERE month = OLD.day - CAST(strftime('%d', OLD.day * 86400, 'unixepoch') AS INTEGER) + 1
    AND reason = OLD.reason AND os = OLD.os AND count <= 0;
END;

-- daily_counts added up over the Windows versions: a row a product, day, version and reason,
-- so that the page's list of a product's versions with their reasons reads a few rows a day
-- instead of one for every Windows version as well. Kept from daily_counts by the triggers
-- below in the same transaction, as product_days is.
CREATE TABLE version_days (
  product  TEXT    NOT NULL,
  day      INTEGER NOT NULL,
  version  TEXT    NOT NULL,
  reason   INTEGER NOT NULL,
  count    INTEGER NOT NULL,
  PRIMARY KEY (product, day, version, reason)
) WITHOUT ROWID;
INSERT INTO version_days (product, day, version, reason, count)
SELECT product, day, version, reason, sum(count) FROM daily_counts GROUP BY 1, 2, 3, 4;

CREATE TRIGGER daily_counts_version_days_insert AFTER INSERT ON daily_counts
BEGIN
  INSERT INTO version_days (product, day, version, reason, count)
  VALUES (NEW.product, NEW.day, NEW.version, NEW.reason, NEW.count)
  ON CONFLICT (product, day, version, reason) DO UPDATE SET count = count + excluded.count;
END;

CREATE TRIGGER daily_counts_version_days_update AFTER UPDATE OF count ON daily_counts
BEGIN
  UPDATE version_days SET count = count + NEW.count - OLD.count
  WHERE product = NEW.product AND day = NEW.day AND version = NEW.version AND reason = NEW.reason;
END;

-- Only the deletion of a version's first day looks for its next one: the first row of the
-- product in day order that has the version, on the primary key (deletions go by day, so the
-- rows before it are gone already or go in the same statement, each moving it on again).
CREATE TRIGGER daily_counts_versions_delete AFTER DELETE ON daily_counts
BEGIN
  UPDATE version_days SET count = count - OLD.count
  WHERE product = OLD.product AND day = OLD.day AND version = OLD.version AND reason = OLD.reason;
  DELETE FROM version_days
  WHERE product = OLD.product AND day = OLD.day AND version = OLD.version AND reason = OLD.reason
    AND count <= 0;
  UPDATE product_versions SET count = count - OLD.count
  WHERE product = OLD.product AND version = OLD.version;
  DELETE FROM product_versions
  WHERE product = OLD.product AND version = OLD.version AND count <= 0;
  UPDATE product_versions
  SET first_day = (SELECT day FROM daily_counts
                   WHERE product = OLD.product AND version = OLD.version ORDER BY day LIMIT 1)
  WHERE product = OLD.product AND version = OLD.version AND first_day = OLD.day;
END;

-- As before, with the version; the product's raw bytes, where the row keeps none, are those of
-- the code the program sent: the product, a blank and the version (the store keeps them apart
-- where the code had another separator).
CREATE VIEW report_texts AS
SELECT id, received_at, day, product, version, reason,
       coalesce(reason_text, CAST(reason_raw AS TEXT)) AS reason_text,
       CASE WHEN reason = 6 THEN substr(coalesce(reason_text, CAST(reason_raw AS TEXT)), 8) END
         AS typed_text,
       os,
       coalesce(product_raw,
                CAST(CASE WHEN version = '' THEN product ELSE product || ' ' || version END
                     AS BLOB)) AS product_raw,
       reason_raw,
       coalesce(os_raw, CAST(os AS BLOB)) AS os_raw
FROM reports;

CREATE VIEW typed_text_rows AS
SELECT t.product, t.day, t.os, t.version, r.typed_text AS text, t.count, t.last_id, t.search_key
FROM typed_texts AS t JOIN report_texts AS r ON r.id = t.last_id;
