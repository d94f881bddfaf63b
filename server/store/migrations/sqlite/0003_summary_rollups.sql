-- The summaries' coarser counts, kept from daily_counts by the triggers below in the same
-- transaction as every change to it (a batch, retention, a purge, the health probe), so that a
-- year of one product reads one row a day for its chart of days and a few hundred rows a month
-- for its reasons and systems, however many reports the days hold. WITHOUT ROWID: the primary
-- key holds the count, so a range of it is read without a second lookup per row.

-- Reports per product and day.
CREATE TABLE product_days (
  product  TEXT    NOT NULL,
  day      INTEGER NOT NULL,
  count    INTEGER NOT NULL,
  PRIMARY KEY (product, day)
) WITHOUT ROWID;

-- daily_counts added up by UTC calendar month; month is the day number of its first day.
CREATE TABLE monthly_counts (
  product  TEXT    NOT NULL,
  month    INTEGER NOT NULL,
  reason   INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  count    INTEGER NOT NULL,
  PRIMARY KEY (product, month, reason, os)
) WITHOUT ROWID;

INSERT INTO product_days (product, day, count)
SELECT product, day, sum(count) FROM daily_counts GROUP BY product, day;

INSERT INTO monthly_counts (product, month, reason, os, count)
SELECT product, day - CAST(strftime('%d', day * 86400, 'unixepoch') AS INTEGER) + 1, reason, os,
       sum(count)
FROM daily_counts GROUP BY 1, 2, 3, 4;

CREATE TRIGGER daily_counts_rollup_insert AFTER INSERT ON daily_counts
BEGIN
  INSERT INTO product_days (product, day, count) VALUES (NEW.product, NEW.day, NEW.count)
  ON CONFLICT (product, day) DO UPDATE SET count = count + excluded.count;
  INSERT INTO monthly_counts (product, month, reason, os, count)
  VALUES (NEW.product, NEW.day - CAST(strftime('%d', NEW.day * 86400, 'unixepoch') AS INTEGER) + 1,
          NEW.reason, NEW.os, NEW.count)
  ON CONFLICT (product, month, reason, os) DO UPDATE SET count = count + excluded.count;
END;

-- The store only ever adds to a count (an upsert's DO UPDATE) or deletes it; the key of a count
-- never changes, so the difference goes to the same rows.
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
