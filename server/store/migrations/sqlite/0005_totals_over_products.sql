-- The counts of every product together, kept from daily_counts by the triggers below in the same
-- transaction as every change to it (a batch, retention, a purge, the health probe), as
-- product_days and monthly_counts are. A page of every product then reads a row per day, reason
-- and OS of its period instead of one per product as well: made-up product codes, however many,
-- add nothing to what it adds up.

-- daily_counts added up over the products.
CREATE TABLE daily_totals (
  day      INTEGER NOT NULL,
  reason   INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  count    INTEGER NOT NULL,
  PRIMARY KEY (day, reason, os)
) WITHOUT ROWID;

-- monthly_counts added up over the products; month is the day number of its first day.
CREATE TABLE monthly_totals (
  month    INTEGER NOT NULL,
  reason   INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  count    INTEGER NOT NULL,
  PRIMARY KEY (month, reason, os)
) WITHOUT ROWID;

INSERT INTO daily_totals (day, reason, os, count)
SELECT day, reason, os, sum(count) FROM daily_counts GROUP BY day, reason, os;

INSERT INTO monthly_totals (month, reason, os, count)
SELECT month, reason, os, sum(count) FROM monthly_counts GROUP BY month, reason, os;

CREATE TRIGGER daily_counts_totals_insert AFTER INSERT ON daily_counts
BEGIN
  INSERT INTO daily_totals (day, reason, os, count) VALUES (NEW.day, NEW.reason, NEW.os, NEW.count)
  ON CONFLICT (day, reason, os) DO UPDATE SET count = count + excluded.count;
  INSERT INTO monthly_totals (month, reason, os, count)
  VALUES (NEW.day - CAST(strftime('%d', NEW.day * 86400, 'unixepoch') AS INTEGER) + 1,
          NEW.reason, NEW.os, NEW.count)
  ON CONFLICT (month, reason, os) DO UPDATE SET count = count + excluded.count;
END;

-- As for the rollups of 0003: a count is only ever added to or deleted, its key never changes.
CREATE TRIGGER daily_counts_totals_update AFTER UPDATE OF count ON daily_counts
BEGIN
  UPDATE daily_totals SET count = count + NEW.count - OLD.count
  WHERE day = NEW.day AND reason = NEW.reason AND os = NEW.os;
  UPDATE monthly_totals SET count = count + NEW.count - OLD.count
  WHERE month = NEW.day - CAST(strftime('%d', NEW.day * 86400, 'unixepoch') AS INTEGER) + 1
    AND reason = NEW.reason AND os = NEW.os;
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
