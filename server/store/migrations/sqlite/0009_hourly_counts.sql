-- Counts per UTC hour, so that a day in any time zone reads from counts, not reports: a local
-- day is a run of 23 to 25 UTC hours. The page of a period reads the whole UTC days inside it
-- from daily_counts and its rollups as before, and only the hours of the two partial UTC days at
-- its edges from hourly_counts (or hourly_totals, for every product); its chart of days reads
-- the hours' totals (product_hours, hour_totals), or hourly_counts when an OS, a reason or a
-- version is chosen. hour counts from 1970-01-01 00:00 UTC. version is the product's version
-- (reports.version, '' where the code named none).
--
-- A batch adds its own sums to all four in its transaction; a deletion from hourly_counts
-- (retention, a purge, the health probe) takes its counts off the other three by the trigger
-- below, in the same transaction.

CREATE TABLE hourly_counts (
  product  TEXT    NOT NULL,
  hour     INTEGER NOT NULL,
  reason   INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  version  TEXT    NOT NULL DEFAULT '',
  count    INTEGER NOT NULL,
  PRIMARY KEY (product, hour, reason, os, version)
) WITHOUT ROWID;
CREATE INDEX hourly_counts_hour ON hourly_counts (hour);

-- hourly_counts added up over the products and versions.
CREATE TABLE hourly_totals (
  hour     INTEGER NOT NULL,
  reason   INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  count    INTEGER NOT NULL,
  PRIMARY KEY (hour, reason, os)
) WITHOUT ROWID;

-- Reports per product and hour, for the chart of days of one product and
-- the products list (the edge hours of every product: by hour, with the count, so that those
-- hours are read from the index alone, whatever the number of products).
CREATE TABLE product_hours (
  product  TEXT    NOT NULL,
  hour     INTEGER NOT NULL,
  count    INTEGER NOT NULL,
  PRIMARY KEY (product, hour)
) WITHOUT ROWID;
CREATE INDEX product_hours_hour ON product_hours (hour, product, count);

-- Reports per hour, for the chart of days of every product.
CREATE TABLE hour_totals (
  hour     INTEGER PRIMARY KEY,
  count    INTEGER NOT NULL
);

-- The hour of received_at, floored also before 1970 (SQLite's division truncates).
INSERT INTO hourly_counts (product, hour, reason, os, version, count)
SELECT product, (received_at - ((received_at % 3600000) + 3600000) % 3600000) / 3600000,
       coalesce(reason, -1), os, version, count(*)
FROM reports GROUP BY 1, 2, 3, 4, 5;

INSERT INTO hourly_totals (hour, reason, os, count)
SELECT hour, reason, os, sum(count) FROM hourly_counts GROUP BY hour, reason, os;
INSERT INTO product_hours (product, hour, count)
SELECT product, hour, sum(count) FROM hourly_counts GROUP BY product, hour;
INSERT INTO hour_totals (hour, count)
SELECT hour, sum(count) FROM hourly_counts GROUP BY hour;

CREATE TRIGGER hourly_counts_delete AFTER DELETE ON hourly_counts
BEGIN
  UPDATE hourly_totals SET count = count - OLD.count
  WHERE hour = OLD.hour AND reason = OLD.reason AND os = OLD.os;
  DELETE FROM hourly_totals
  WHERE hour = OLD.hour AND reason = OLD.reason AND os = OLD.os AND count <= 0;
  UPDATE product_hours SET count = count - OLD.count
  WHERE product = OLD.product AND hour = OLD.hour;
  DELETE FROM product_hours WHERE product = OLD.product AND hour = OLD.hour AND count <= 0;
  UPDATE hour_totals SET count = count - OLD.count WHERE hour = OLD.hour;
  DELETE FROM hour_totals WHERE hour = OLD.hour AND count <= 0;
END;
