-- The summaries' coarser counts, so that a year of one product reads one row a day for its
-- chart of days and a few hundred rows a month for its reasons and systems, however many
-- reports the days hold. A batch adds to them in its own statement, in key order as it does to
-- daily_counts, so that two servers on one database never wait on each other in a cycle; a
-- deletion from daily_counts (retention, a purge, the health probe) takes its counts off them
-- through the trigger below, in the same transaction.

-- Reports per product and day.
CREATE TABLE product_days (
  product  TEXT    NOT NULL,
  day      INTEGER NOT NULL,
  count    BIGINT  NOT NULL,
  PRIMARY KEY (product, day)
);

-- daily_counts added up by UTC calendar month; month is the day number of its first day.
CREATE TABLE monthly_counts (
  product  TEXT    NOT NULL,
  month    INTEGER NOT NULL,
  reason   INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  count    BIGINT  NOT NULL,
  PRIMARY KEY (product, month, reason, os)
);

INSERT INTO product_days (product, day, count)
SELECT product, day, sum(count) FROM daily_counts GROUP BY product, day;

INSERT INTO monthly_counts (product, month, reason, os, count)
SELECT product, day - extract(day FROM DATE '1970-01-01' + day)::integer + 1, reason, os,
       sum(count)
FROM daily_counts GROUP BY 1, 2, 3, 4;

CREATE FUNCTION daily_counts_rollup_delete() RETURNS trigger LANGUAGE plpgsql AS $body$
DECLARE
  first_day INTEGER := OLD.day - extract(day FROM DATE '1970-01-01' + OLD.day)::integer + 1;
BEGIN
  UPDATE product_days SET count = count - OLD.count
  WHERE product = OLD.product AND day = OLD.day;
  DELETE FROM product_days WHERE product = OLD.product AND day = OLD.day AND count <= 0;
  UPDATE monthly_counts SET count = count - OLD.count
  WHERE product = OLD.product AND month = first_day AND reason = OLD.reason AND os = OLD.os;
  DELETE FROM monthly_counts
  WHERE product = OLD.product AND month = first_day AND reason = OLD.reason AND os = OLD.os
    AND count <= 0;
  RETURN NULL;
END
$body$;

CREATE TRIGGER daily_counts_rollup_delete AFTER DELETE ON daily_counts
FOR EACH ROW EXECUTE FUNCTION daily_counts_rollup_delete();
