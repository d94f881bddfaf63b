-- The hours of each UTC day in one row, so that the chart of local days in a zone reads a row a
-- day instead of 24. A local day in a zone of whole hours is a UTC day with its first (or last)
-- hours moved to the day before (or after): Los Angeles' day D is the UTC day D without its
-- first 8 hours, and with the first 8 hours of D + 1. Where the counts are kept per hour (the
-- chart of a year in Los Angeles read 8,760 rows of product_hours, and with a reason chosen
-- 840,000 of hourly_counts), h0 to h23 let one pass over a row a day give both parts: the day's
-- count and the sum of the hours it gives to its neighbour.
--
-- day_hours is hourly_counts by UTC day (same product, reason, OS and version), product_day_hours
-- is product_hours by UTC day; count is the sum of h0 to h23. Both follow their hourly table by
-- triggers, in the same transaction as every change to it (a batch's upserts, retention, a purge,
-- the health probe), so that no path that writes the hours can leave them behind. A row of the
-- hourly tables never changes its key (they are only upserted and deleted), so an update moves
-- the count's change into the same hour. day counts from 1970-01-01 UTC, floored as hour is.

CREATE TABLE day_hours (
  product  TEXT    NOT NULL,
  day      INTEGER NOT NULL,
  reason   INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  version  TEXT    NOT NULL DEFAULT '',
  count    INTEGER NOT NULL,
  h0       INTEGER NOT NULL DEFAULT 0,
  h1       INTEGER NOT NULL DEFAULT 0,
  h2       INTEGER NOT NULL DEFAULT 0,
  h3       INTEGER NOT NULL DEFAULT 0,
  h4       INTEGER NOT NULL DEFAULT 0,
  h5       INTEGER NOT NULL DEFAULT 0,
  h6       INTEGER NOT NULL DEFAULT 0,
  h7       INTEGER NOT NULL DEFAULT 0,
  h8       INTEGER NOT NULL DEFAULT 0,
  h9       INTEGER NOT NULL DEFAULT 0,
  h10      INTEGER NOT NULL DEFAULT 0,
  h11      INTEGER NOT NULL DEFAULT 0,
  h12      INTEGER NOT NULL DEFAULT 0,
  h13      INTEGER NOT NULL DEFAULT 0,
  h14      INTEGER NOT NULL DEFAULT 0,
  h15      INTEGER NOT NULL DEFAULT 0,
  h16      INTEGER NOT NULL DEFAULT 0,
  h17      INTEGER NOT NULL DEFAULT 0,
  h18      INTEGER NOT NULL DEFAULT 0,
  h19      INTEGER NOT NULL DEFAULT 0,
  h20      INTEGER NOT NULL DEFAULT 0,
  h21      INTEGER NOT NULL DEFAULT 0,
  h22      INTEGER NOT NULL DEFAULT 0,
  h23      INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (product, day, reason, os, version)
) WITHOUT ROWID;

INSERT INTO day_hours (product, day, reason, os, version, count, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16, h17, h18, h19, h20, h21, h22, h23)
SELECT product, (hour - ((hour % 24) + 24) % 24) / 24, reason, os, version, sum(count),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 0 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 1 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 2 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 3 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 4 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 5 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 6 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 7 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 8 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 9 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 10 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 11 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 12 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 13 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 14 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 15 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 16 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 17 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 18 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 19 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 20 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 21 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 22 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 23 THEN count ELSE 0 END)
FROM hourly_counts GROUP BY 1, 2, 3, 4, 5;

CREATE TRIGGER day_hours_insert AFTER INSERT ON hourly_counts
BEGIN
  INSERT INTO day_hours (product, day, reason, os, version, count, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16, h17, h18, h19, h20, h21, h22, h23)
  VALUES (NEW.product, (NEW.hour - ((NEW.hour % 24) + 24) % 24) / 24, NEW.reason, NEW.os, NEW.version, NEW.count,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 0 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 1 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 2 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 3 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 4 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 5 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 6 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 7 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 8 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 9 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 10 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 11 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 12 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 13 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 14 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 15 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 16 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 17 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 18 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 19 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 20 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 21 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 22 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 23 THEN NEW.count ELSE 0 END)
  ON CONFLICT (product, day, reason, os, version) DO UPDATE SET
    count = count + excluded.count,
    h0 = h0 + excluded.h0,
    h1 = h1 + excluded.h1,
    h2 = h2 + excluded.h2,
    h3 = h3 + excluded.h3,
    h4 = h4 + excluded.h4,
    h5 = h5 + excluded.h5,
    h6 = h6 + excluded.h6,
    h7 = h7 + excluded.h7,
    h8 = h8 + excluded.h8,
    h9 = h9 + excluded.h9,
    h10 = h10 + excluded.h10,
    h11 = h11 + excluded.h11,
    h12 = h12 + excluded.h12,
    h13 = h13 + excluded.h13,
    h14 = h14 + excluded.h14,
    h15 = h15 + excluded.h15,
    h16 = h16 + excluded.h16,
    h17 = h17 + excluded.h17,
    h18 = h18 + excluded.h18,
    h19 = h19 + excluded.h19,
    h20 = h20 + excluded.h20,
    h21 = h21 + excluded.h21,
    h22 = h22 + excluded.h22,
    h23 = h23 + excluded.h23;
END;

CREATE TRIGGER day_hours_update AFTER UPDATE OF count ON hourly_counts
BEGIN
  UPDATE day_hours SET
    count = count + (NEW.count - OLD.count),
    h0 = h0 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 0 THEN (NEW.count - OLD.count) ELSE 0 END,
    h1 = h1 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 1 THEN (NEW.count - OLD.count) ELSE 0 END,
    h2 = h2 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 2 THEN (NEW.count - OLD.count) ELSE 0 END,
    h3 = h3 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 3 THEN (NEW.count - OLD.count) ELSE 0 END,
    h4 = h4 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 4 THEN (NEW.count - OLD.count) ELSE 0 END,
    h5 = h5 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 5 THEN (NEW.count - OLD.count) ELSE 0 END,
    h6 = h6 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 6 THEN (NEW.count - OLD.count) ELSE 0 END,
    h7 = h7 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 7 THEN (NEW.count - OLD.count) ELSE 0 END,
    h8 = h8 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 8 THEN (NEW.count - OLD.count) ELSE 0 END,
    h9 = h9 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 9 THEN (NEW.count - OLD.count) ELSE 0 END,
    h10 = h10 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 10 THEN (NEW.count - OLD.count) ELSE 0 END,
    h11 = h11 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 11 THEN (NEW.count - OLD.count) ELSE 0 END,
    h12 = h12 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 12 THEN (NEW.count - OLD.count) ELSE 0 END,
    h13 = h13 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 13 THEN (NEW.count - OLD.count) ELSE 0 END,
    h14 = h14 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 14 THEN (NEW.count - OLD.count) ELSE 0 END,
    h15 = h15 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 15 THEN (NEW.count - OLD.count) ELSE 0 END,
    h16 = h16 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 16 THEN (NEW.count - OLD.count) ELSE 0 END,
    h17 = h17 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 17 THEN (NEW.count - OLD.count) ELSE 0 END,
    h18 = h18 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 18 THEN (NEW.count - OLD.count) ELSE 0 END,
    h19 = h19 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 19 THEN (NEW.count - OLD.count) ELSE 0 END,
    h20 = h20 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 20 THEN (NEW.count - OLD.count) ELSE 0 END,
    h21 = h21 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 21 THEN (NEW.count - OLD.count) ELSE 0 END,
    h22 = h22 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 22 THEN (NEW.count - OLD.count) ELSE 0 END,
    h23 = h23 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 23 THEN (NEW.count - OLD.count) ELSE 0 END
  WHERE product = NEW.product AND day = (NEW.hour - ((NEW.hour % 24) + 24) % 24) / 24 AND reason = NEW.reason AND os = NEW.os AND version = NEW.version;
END;

CREATE TRIGGER day_hours_delete AFTER DELETE ON hourly_counts
BEGIN
  UPDATE day_hours SET
    count = count - OLD.count,
    h0 = h0 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 0 THEN OLD.count ELSE 0 END,
    h1 = h1 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 1 THEN OLD.count ELSE 0 END,
    h2 = h2 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 2 THEN OLD.count ELSE 0 END,
    h3 = h3 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 3 THEN OLD.count ELSE 0 END,
    h4 = h4 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 4 THEN OLD.count ELSE 0 END,
    h5 = h5 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 5 THEN OLD.count ELSE 0 END,
    h6 = h6 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 6 THEN OLD.count ELSE 0 END,
    h7 = h7 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 7 THEN OLD.count ELSE 0 END,
    h8 = h8 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 8 THEN OLD.count ELSE 0 END,
    h9 = h9 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 9 THEN OLD.count ELSE 0 END,
    h10 = h10 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 10 THEN OLD.count ELSE 0 END,
    h11 = h11 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 11 THEN OLD.count ELSE 0 END,
    h12 = h12 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 12 THEN OLD.count ELSE 0 END,
    h13 = h13 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 13 THEN OLD.count ELSE 0 END,
    h14 = h14 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 14 THEN OLD.count ELSE 0 END,
    h15 = h15 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 15 THEN OLD.count ELSE 0 END,
    h16 = h16 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 16 THEN OLD.count ELSE 0 END,
    h17 = h17 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 17 THEN OLD.count ELSE 0 END,
    h18 = h18 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 18 THEN OLD.count ELSE 0 END,
    h19 = h19 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 19 THEN OLD.count ELSE 0 END,
    h20 = h20 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 20 THEN OLD.count ELSE 0 END,
    h21 = h21 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 21 THEN OLD.count ELSE 0 END,
    h22 = h22 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 22 THEN OLD.count ELSE 0 END,
    h23 = h23 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 23 THEN OLD.count ELSE 0 END
  WHERE product = OLD.product AND day = (OLD.hour - ((OLD.hour % 24) + 24) % 24) / 24 AND reason = OLD.reason AND os = OLD.os AND version = OLD.version;
  DELETE FROM day_hours WHERE product = OLD.product AND day = (OLD.hour - ((OLD.hour % 24) + 24) % 24) / 24 AND reason = OLD.reason AND os = OLD.os AND version = OLD.version AND count <= 0;
END;

CREATE TABLE product_day_hours (
  product  TEXT    NOT NULL,
  day      INTEGER NOT NULL,
  count    INTEGER NOT NULL,
  h0       INTEGER NOT NULL DEFAULT 0,
  h1       INTEGER NOT NULL DEFAULT 0,
  h2       INTEGER NOT NULL DEFAULT 0,
  h3       INTEGER NOT NULL DEFAULT 0,
  h4       INTEGER NOT NULL DEFAULT 0,
  h5       INTEGER NOT NULL DEFAULT 0,
  h6       INTEGER NOT NULL DEFAULT 0,
  h7       INTEGER NOT NULL DEFAULT 0,
  h8       INTEGER NOT NULL DEFAULT 0,
  h9       INTEGER NOT NULL DEFAULT 0,
  h10      INTEGER NOT NULL DEFAULT 0,
  h11      INTEGER NOT NULL DEFAULT 0,
  h12      INTEGER NOT NULL DEFAULT 0,
  h13      INTEGER NOT NULL DEFAULT 0,
  h14      INTEGER NOT NULL DEFAULT 0,
  h15      INTEGER NOT NULL DEFAULT 0,
  h16      INTEGER NOT NULL DEFAULT 0,
  h17      INTEGER NOT NULL DEFAULT 0,
  h18      INTEGER NOT NULL DEFAULT 0,
  h19      INTEGER NOT NULL DEFAULT 0,
  h20      INTEGER NOT NULL DEFAULT 0,
  h21      INTEGER NOT NULL DEFAULT 0,
  h22      INTEGER NOT NULL DEFAULT 0,
  h23      INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (product, day)
) WITHOUT ROWID;

INSERT INTO product_day_hours (product, day, count, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16, h17, h18, h19, h20, h21, h22, h23)
SELECT product, (hour - ((hour % 24) + 24) % 24) / 24, sum(count),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 0 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 1 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 2 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 3 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 4 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 5 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 6 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 7 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 8 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 9 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 10 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 11 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 12 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 13 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 14 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 15 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 16 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 17 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 18 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 19 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 20 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 21 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 22 THEN count ELSE 0 END),
       sum(CASE ((hour % 24) + 24) % 24 WHEN 23 THEN count ELSE 0 END)
FROM product_hours GROUP BY 1, 2;

CREATE TRIGGER product_day_hours_insert AFTER INSERT ON product_hours
BEGIN
  INSERT INTO product_day_hours (product, day, count, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16, h17, h18, h19, h20, h21, h22, h23)
  VALUES (NEW.product, (NEW.hour - ((NEW.hour % 24) + 24) % 24) / 24, NEW.count,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 0 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 1 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 2 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 3 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 4 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 5 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 6 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 7 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 8 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 9 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 10 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 11 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 12 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 13 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 14 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 15 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 16 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 17 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 18 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 19 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 20 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 21 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 22 THEN NEW.count ELSE 0 END,
         CASE ((NEW.hour % 24) + 24) % 24 WHEN 23 THEN NEW.count ELSE 0 END)
  ON CONFLICT (product, day) DO UPDATE SET
    count = count + excluded.count,
    h0 = h0 + excluded.h0,
    h1 = h1 + excluded.h1,
    h2 = h2 + excluded.h2,
    h3 = h3 + excluded.h3,
    h4 = h4 + excluded.h4,
    h5 = h5 + excluded.h5,
    h6 = h6 + excluded.h6,
    h7 = h7 + excluded.h7,
    h8 = h8 + excluded.h8,
    h9 = h9 + excluded.h9,
    h10 = h10 + excluded.h10,
    h11 = h11 + excluded.h11,
    h12 = h12 + excluded.h12,
    h13 = h13 + excluded.h13,
    h14 = h14 + excluded.h14,
    h15 = h15 + excluded.h15,
    h16 = h16 + excluded.h16,
    h17 = h17 + excluded.h17,
    h18 = h18 + excluded.h18,
    h19 = h19 + excluded.h19,
    h20 = h20 + excluded.h20,
    h21 = h21 + excluded.h21,
    h22 = h22 + excluded.h22,
    h23 = h23 + excluded.h23;
END;

CREATE TRIGGER product_day_hours_update AFTER UPDATE OF count ON product_hours
BEGIN
  UPDATE product_day_hours SET
    count = count + (NEW.count - OLD.count),
    h0 = h0 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 0 THEN (NEW.count - OLD.count) ELSE 0 END,
    h1 = h1 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 1 THEN (NEW.count - OLD.count) ELSE 0 END,
    h2 = h2 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 2 THEN (NEW.count - OLD.count) ELSE 0 END,
    h3 = h3 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 3 THEN (NEW.count - OLD.count) ELSE 0 END,
    h4 = h4 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 4 THEN (NEW.count - OLD.count) ELSE 0 END,
    h5 = h5 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 5 THEN (NEW.count - OLD.count) ELSE 0 END,
    h6 = h6 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 6 THEN (NEW.count - OLD.count) ELSE 0 END,
    h7 = h7 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 7 THEN (NEW.count - OLD.count) ELSE 0 END,
    h8 = h8 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 8 THEN (NEW.count - OLD.count) ELSE 0 END,
    h9 = h9 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 9 THEN (NEW.count - OLD.count) ELSE 0 END,
    h10 = h10 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 10 THEN (NEW.count - OLD.count) ELSE 0 END,
    h11 = h11 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 11 THEN (NEW.count - OLD.count) ELSE 0 END,
    h12 = h12 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 12 THEN (NEW.count - OLD.count) ELSE 0 END,
    h13 = h13 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 13 THEN (NEW.count - OLD.count) ELSE 0 END,
    h14 = h14 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 14 THEN (NEW.count - OLD.count) ELSE 0 END,
    h15 = h15 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 15 THEN (NEW.count - OLD.count) ELSE 0 END,
    h16 = h16 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 16 THEN (NEW.count - OLD.count) ELSE 0 END,
    h17 = h17 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 17 THEN (NEW.count - OLD.count) ELSE 0 END,
    h18 = h18 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 18 THEN (NEW.count - OLD.count) ELSE 0 END,
    h19 = h19 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 19 THEN (NEW.count - OLD.count) ELSE 0 END,
    h20 = h20 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 20 THEN (NEW.count - OLD.count) ELSE 0 END,
    h21 = h21 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 21 THEN (NEW.count - OLD.count) ELSE 0 END,
    h22 = h22 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 22 THEN (NEW.count - OLD.count) ELSE 0 END,
    h23 = h23 + CASE ((NEW.hour % 24) + 24) % 24 WHEN 23 THEN (NEW.count - OLD.count) ELSE 0 END
  WHERE product = NEW.product AND day = (NEW.hour - ((NEW.hour % 24) + 24) % 24) / 24;
END;

CREATE TRIGGER product_day_hours_delete AFTER DELETE ON product_hours
BEGIN
  UPDATE product_day_hours SET
    count = count - OLD.count,
    h0 = h0 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 0 THEN OLD.count ELSE 0 END,
    h1 = h1 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 1 THEN OLD.count ELSE 0 END,
    h2 = h2 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 2 THEN OLD.count ELSE 0 END,
    h3 = h3 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 3 THEN OLD.count ELSE 0 END,
    h4 = h4 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 4 THEN OLD.count ELSE 0 END,
    h5 = h5 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 5 THEN OLD.count ELSE 0 END,
    h6 = h6 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 6 THEN OLD.count ELSE 0 END,
    h7 = h7 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 7 THEN OLD.count ELSE 0 END,
    h8 = h8 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 8 THEN OLD.count ELSE 0 END,
    h9 = h9 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 9 THEN OLD.count ELSE 0 END,
    h10 = h10 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 10 THEN OLD.count ELSE 0 END,
    h11 = h11 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 11 THEN OLD.count ELSE 0 END,
    h12 = h12 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 12 THEN OLD.count ELSE 0 END,
    h13 = h13 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 13 THEN OLD.count ELSE 0 END,
    h14 = h14 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 14 THEN OLD.count ELSE 0 END,
    h15 = h15 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 15 THEN OLD.count ELSE 0 END,
    h16 = h16 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 16 THEN OLD.count ELSE 0 END,
    h17 = h17 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 17 THEN OLD.count ELSE 0 END,
    h18 = h18 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 18 THEN OLD.count ELSE 0 END,
    h19 = h19 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 19 THEN OLD.count ELSE 0 END,
    h20 = h20 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 20 THEN OLD.count ELSE 0 END,
    h21 = h21 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 21 THEN OLD.count ELSE 0 END,
    h22 = h22 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 22 THEN OLD.count ELSE 0 END,
    h23 = h23 - CASE ((OLD.hour % 24) + 24) % 24 WHEN 23 THEN OLD.count ELSE 0 END
  WHERE product = OLD.product AND day = (OLD.hour - ((OLD.hour % 24) + 24) % 24) / 24;
  DELETE FROM product_day_hours WHERE product = OLD.product AND day = (OLD.hour - ((OLD.hour % 24) + 24) % 24) / 24 AND count <= 0;
END;
