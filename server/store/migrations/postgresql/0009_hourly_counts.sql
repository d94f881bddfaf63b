-- Counts per UTC hour, so that a day in any time zone reads from counts, not reports: a local
-- day is a run of 23 to 25 UTC hours. The page of a period reads the whole UTC days inside it
-- from daily_counts and its rollups as before, and only the hours of the two partial UTC days at
-- its edges from hourly_counts (or hourly_totals, for every product); its chart of days reads
-- the hours' totals (product_hours, hour_totals), or hourly_counts when an OS, a reason or a
-- version is chosen. hour counts from 1970-01-01 00:00 UTC. version is the product's version
-- (reports.version, '' where the code named none).
--
-- A batch adds to all four in its own statement, in key order, as it does to daily_counts; a
-- deletion from hourly_counts (retention, a purge) takes its counts off the other three by the
-- trigger below, in the same transaction.

CREATE TABLE hourly_counts (
  product  TEXT    NOT NULL,
  hour     INTEGER NOT NULL,
  reason   INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  version  TEXT    NOT NULL DEFAULT '',
  count    BIGINT  NOT NULL,
  PRIMARY KEY (product, hour, reason, os, version)
);
CREATE INDEX hourly_counts_hour ON hourly_counts (hour);

-- hourly_counts added up over the products and versions.
CREATE TABLE hourly_totals (
  hour     INTEGER NOT NULL,
  reason   INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  count    BIGINT  NOT NULL,
  PRIMARY KEY (hour, reason, os)
);

-- Reports per product and hour, for the chart of days of one product and
-- the products list (the edge hours of every product: by hour, with the count, so that those
-- hours are read from the index alone, whatever the number of products).
CREATE TABLE product_hours (
  product  TEXT    NOT NULL,
  hour     INTEGER NOT NULL,
  count    BIGINT  NOT NULL,
  PRIMARY KEY (product, hour)
);
CREATE INDEX product_hours_hour ON product_hours (hour, product, count);

-- Reports per hour, for the chart of days of every product.
CREATE TABLE hour_totals (
  hour     INTEGER PRIMARY KEY,
  count    BIGINT  NOT NULL
);

INSERT INTO hourly_counts (product, hour, reason, os, version, count)
SELECT product, floor(received_at / 3600000.0)::integer, coalesce(reason, -1), os, version,
       count(*)
FROM reports GROUP BY 1, 2, 3, 4, 5;

INSERT INTO hourly_totals (hour, reason, os, count)
SELECT hour, reason, os, sum(count) FROM hourly_counts GROUP BY hour, reason, os;
INSERT INTO product_hours (product, hour, count)
SELECT product, hour, sum(count) FROM hourly_counts GROUP BY product, hour;
INSERT INTO hour_totals (hour, count)
SELECT hour, sum(count) FROM hourly_counts GROUP BY hour;

CREATE FUNCTION hourly_counts_delete() RETURNS trigger LANGUAGE plpgsql AS $body$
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
  RETURN NULL;
END
$body$;

CREATE TRIGGER hourly_counts_delete AFTER DELETE ON hourly_counts
FOR EACH ROW EXECUTE FUNCTION hourly_counts_delete();
