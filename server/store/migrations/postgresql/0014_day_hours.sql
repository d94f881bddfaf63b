-- The hours of each UTC day in one row, so that the chart of local days in a zone reads a row a
-- day instead of 24. A local day in a zone of whole hours is a UTC day with its first (or last)
-- hours moved to the day before (or after): Los Angeles' day D is the UTC day D without its
-- first 8 hours, and with the first 8 hours of D + 1. Where the counts are kept per hour (the
-- chart of a year in Los Angeles read 8,760 rows of product_hours, and with a reason chosen
-- 840,000 of hourly_counts), h0 to h23 let one pass over a row a day give both parts: the day's
-- count and the sum of the hours it gives to its neighbour.
--
-- day_hours is hourly_counts by UTC day (same product, reason, OS and version), product_day_hours
-- is product_hours by UTC day; count is the sum of h0 to h23. The batch statement adds its sums
-- to both as it does to the hourly tables (PostgresDayHours.cpp), in key order: a row trigger
-- in PL/pgSQL on each upserted hour took some 40 % off the rate of batches of 64. A deletion from
-- hourly_counts (retention, a purge) takes its count off both by the trigger below, in the same
-- transaction; product_hours loses the same count then (0009's trigger), so product_day_hours
-- follows hourly_counts too. A row whose count falls to 0 is deleted. day counts from 1970-01-01
-- UTC, floored as hour is.

CREATE TABLE day_hours (
  product  TEXT    NOT NULL,
  day      INTEGER NOT NULL,
  reason   INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  version  TEXT    NOT NULL DEFAULT '',
  count    BIGINT  NOT NULL,
  h0       BIGINT  NOT NULL DEFAULT 0,
  h1       BIGINT  NOT NULL DEFAULT 0,
  h2       BIGINT  NOT NULL DEFAULT 0,
  h3       BIGINT  NOT NULL DEFAULT 0,
  h4       BIGINT  NOT NULL DEFAULT 0,
  h5       BIGINT  NOT NULL DEFAULT 0,
  h6       BIGINT  NOT NULL DEFAULT 0,
  h7       BIGINT  NOT NULL DEFAULT 0,
  h8       BIGINT  NOT NULL DEFAULT 0,
  h9       BIGINT  NOT NULL DEFAULT 0,
  h10      BIGINT  NOT NULL DEFAULT 0,
  h11      BIGINT  NOT NULL DEFAULT 0,
  h12      BIGINT  NOT NULL DEFAULT 0,
  h13      BIGINT  NOT NULL DEFAULT 0,
  h14      BIGINT  NOT NULL DEFAULT 0,
  h15      BIGINT  NOT NULL DEFAULT 0,
  h16      BIGINT  NOT NULL DEFAULT 0,
  h17      BIGINT  NOT NULL DEFAULT 0,
  h18      BIGINT  NOT NULL DEFAULT 0,
  h19      BIGINT  NOT NULL DEFAULT 0,
  h20      BIGINT  NOT NULL DEFAULT 0,
  h21      BIGINT  NOT NULL DEFAULT 0,
  h22      BIGINT  NOT NULL DEFAULT 0,
  h23      BIGINT  NOT NULL DEFAULT 0,
  PRIMARY KEY (product, day, reason, os, version)
);

INSERT INTO day_hours (product, day, reason, os, version, count, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16, h17, h18, h19, h20, h21, h22, h23)
SELECT product, floor(hour / 24.0)::integer, reason, os, version, sum(count),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 0 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 1 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 2 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 3 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 4 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 5 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 6 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 7 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 8 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 9 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 10 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 11 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 12 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 13 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 14 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 15 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 16 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 17 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 18 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 19 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 20 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 21 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 22 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 23 THEN count ELSE 0 END)
FROM hourly_counts GROUP BY 1, 2, 3, 4, 5;

CREATE TABLE product_day_hours (
  product  TEXT    NOT NULL,
  day      INTEGER NOT NULL,
  count    BIGINT  NOT NULL,
  h0       BIGINT  NOT NULL DEFAULT 0,
  h1       BIGINT  NOT NULL DEFAULT 0,
  h2       BIGINT  NOT NULL DEFAULT 0,
  h3       BIGINT  NOT NULL DEFAULT 0,
  h4       BIGINT  NOT NULL DEFAULT 0,
  h5       BIGINT  NOT NULL DEFAULT 0,
  h6       BIGINT  NOT NULL DEFAULT 0,
  h7       BIGINT  NOT NULL DEFAULT 0,
  h8       BIGINT  NOT NULL DEFAULT 0,
  h9       BIGINT  NOT NULL DEFAULT 0,
  h10      BIGINT  NOT NULL DEFAULT 0,
  h11      BIGINT  NOT NULL DEFAULT 0,
  h12      BIGINT  NOT NULL DEFAULT 0,
  h13      BIGINT  NOT NULL DEFAULT 0,
  h14      BIGINT  NOT NULL DEFAULT 0,
  h15      BIGINT  NOT NULL DEFAULT 0,
  h16      BIGINT  NOT NULL DEFAULT 0,
  h17      BIGINT  NOT NULL DEFAULT 0,
  h18      BIGINT  NOT NULL DEFAULT 0,
  h19      BIGINT  NOT NULL DEFAULT 0,
  h20      BIGINT  NOT NULL DEFAULT 0,
  h21      BIGINT  NOT NULL DEFAULT 0,
  h22      BIGINT  NOT NULL DEFAULT 0,
  h23      BIGINT  NOT NULL DEFAULT 0,
  PRIMARY KEY (product, day)
);

INSERT INTO product_day_hours (product, day, count, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16, h17, h18, h19, h20, h21, h22, h23)
SELECT product, floor(hour / 24.0)::integer, sum(count),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 0 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 1 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 2 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 3 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 4 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 5 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 6 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 7 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 8 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 9 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 10 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 11 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 12 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 13 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 14 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 15 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 16 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 17 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 18 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 19 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 20 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 21 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 22 THEN count ELSE 0 END),
       sum(CASE (hour - 24 * floor(hour / 24.0)::integer) WHEN 23 THEN count ELSE 0 END)
FROM product_hours GROUP BY 1, 2;

CREATE FUNCTION day_hours_delete() RETURNS trigger LANGUAGE plpgsql AS $body$
DECLARE
  utc_day     integer := floor(OLD.hour / 24.0)::integer;
  hour_of_day integer := OLD.hour - 24 * floor(OLD.hour / 24.0)::integer;
BEGIN
  UPDATE day_hours AS t SET
      count = t.count - OLD.count,
      h0 = t.h0 - CASE hour_of_day WHEN 0 THEN OLD.count ELSE 0 END,
      h1 = t.h1 - CASE hour_of_day WHEN 1 THEN OLD.count ELSE 0 END,
      h2 = t.h2 - CASE hour_of_day WHEN 2 THEN OLD.count ELSE 0 END,
      h3 = t.h3 - CASE hour_of_day WHEN 3 THEN OLD.count ELSE 0 END,
      h4 = t.h4 - CASE hour_of_day WHEN 4 THEN OLD.count ELSE 0 END,
      h5 = t.h5 - CASE hour_of_day WHEN 5 THEN OLD.count ELSE 0 END,
      h6 = t.h6 - CASE hour_of_day WHEN 6 THEN OLD.count ELSE 0 END,
      h7 = t.h7 - CASE hour_of_day WHEN 7 THEN OLD.count ELSE 0 END,
      h8 = t.h8 - CASE hour_of_day WHEN 8 THEN OLD.count ELSE 0 END,
      h9 = t.h9 - CASE hour_of_day WHEN 9 THEN OLD.count ELSE 0 END,
      h10 = t.h10 - CASE hour_of_day WHEN 10 THEN OLD.count ELSE 0 END,
      h11 = t.h11 - CASE hour_of_day WHEN 11 THEN OLD.count ELSE 0 END,
      h12 = t.h12 - CASE hour_of_day WHEN 12 THEN OLD.count ELSE 0 END,
      h13 = t.h13 - CASE hour_of_day WHEN 13 THEN OLD.count ELSE 0 END,
      h14 = t.h14 - CASE hour_of_day WHEN 14 THEN OLD.count ELSE 0 END,
      h15 = t.h15 - CASE hour_of_day WHEN 15 THEN OLD.count ELSE 0 END,
      h16 = t.h16 - CASE hour_of_day WHEN 16 THEN OLD.count ELSE 0 END,
      h17 = t.h17 - CASE hour_of_day WHEN 17 THEN OLD.count ELSE 0 END,
      h18 = t.h18 - CASE hour_of_day WHEN 18 THEN OLD.count ELSE 0 END,
      h19 = t.h19 - CASE hour_of_day WHEN 19 THEN OLD.count ELSE 0 END,
      h20 = t.h20 - CASE hour_of_day WHEN 20 THEN OLD.count ELSE 0 END,
      h21 = t.h21 - CASE hour_of_day WHEN 21 THEN OLD.count ELSE 0 END,
      h22 = t.h22 - CASE hour_of_day WHEN 22 THEN OLD.count ELSE 0 END,
      h23 = t.h23 - CASE hour_of_day WHEN 23 THEN OLD.count ELSE 0 END
  WHERE t.product = OLD.product AND t.day = utc_day AND t.reason = OLD.reason AND t.os = OLD.os AND t.version = OLD.version;
  DELETE FROM day_hours AS t WHERE t.product = OLD.product AND t.day = utc_day AND t.reason = OLD.reason AND t.os = OLD.os AND t.version = OLD.version AND t.count <= 0;
  UPDATE product_day_hours AS t SET
      count = t.count - OLD.count,
      h0 = t.h0 - CASE hour_of_day WHEN 0 THEN OLD.count ELSE 0 END,
      h1 = t.h1 - CASE hour_of_day WHEN 1 THEN OLD.count ELSE 0 END,
      h2 = t.h2 - CASE hour_of_day WHEN 2 THEN OLD.count ELSE 0 END,
      h3 = t.h3 - CASE hour_of_day WHEN 3 THEN OLD.count ELSE 0 END,
      h4 = t.h4 - CASE hour_of_day WHEN 4 THEN OLD.count ELSE 0 END,
      h5 = t.h5 - CASE hour_of_day WHEN 5 THEN OLD.count ELSE 0 END,
      h6 = t.h6 - CASE hour_of_day WHEN 6 THEN OLD.count ELSE 0 END,
      h7 = t.h7 - CASE hour_of_day WHEN 7 THEN OLD.count ELSE 0 END,
      h8 = t.h8 - CASE hour_of_day WHEN 8 THEN OLD.count ELSE 0 END,
      h9 = t.h9 - CASE hour_of_day WHEN 9 THEN OLD.count ELSE 0 END,
      h10 = t.h10 - CASE hour_of_day WHEN 10 THEN OLD.count ELSE 0 END,
      h11 = t.h11 - CASE hour_of_day WHEN 11 THEN OLD.count ELSE 0 END,
      h12 = t.h12 - CASE hour_of_day WHEN 12 THEN OLD.count ELSE 0 END,
      h13 = t.h13 - CASE hour_of_day WHEN 13 THEN OLD.count ELSE 0 END,
      h14 = t.h14 - CASE hour_of_day WHEN 14 THEN OLD.count ELSE 0 END,
      h15 = t.h15 - CASE hour_of_day WHEN 15 THEN OLD.count ELSE 0 END,
      h16 = t.h16 - CASE hour_of_day WHEN 16 THEN OLD.count ELSE 0 END,
      h17 = t.h17 - CASE hour_of_day WHEN 17 THEN OLD.count ELSE 0 END,
      h18 = t.h18 - CASE hour_of_day WHEN 18 THEN OLD.count ELSE 0 END,
      h19 = t.h19 - CASE hour_of_day WHEN 19 THEN OLD.count ELSE 0 END,
      h20 = t.h20 - CASE hour_of_day WHEN 20 THEN OLD.count ELSE 0 END,
      h21 = t.h21 - CASE hour_of_day WHEN 21 THEN OLD.count ELSE 0 END,
      h22 = t.h22 - CASE hour_of_day WHEN 22 THEN OLD.count ELSE 0 END,
      h23 = t.h23 - CASE hour_of_day WHEN 23 THEN OLD.count ELSE 0 END
  WHERE t.product = OLD.product AND t.day = utc_day;
  DELETE FROM product_day_hours AS t WHERE t.product = OLD.product AND t.day = utc_day AND t.count <= 0;
  RETURN NULL;
END
$body$;

CREATE TRIGGER day_hours_delete AFTER DELETE ON hourly_counts
FOR EACH ROW EXECUTE FUNCTION day_hours_delete();
