-- The counts of every product together, so that a page of every product reads a row per day,
-- reason and OS of its period instead of one per product as well: made-up product codes, however
-- many, add nothing to what it adds up. A batch adds its own sums over its products to them, in
-- its transaction (a trigger on each daily count would add to the same row once for every
-- product of the batch); a deletion from daily_counts (retention, a purge, the health probe)
-- takes its counts off them through the trigger below, in the same transaction.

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
