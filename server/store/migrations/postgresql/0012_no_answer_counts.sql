-- The reports that gave no answer: "Other" with nothing typed, which the dialog sends when the
-- user presses Enter or closes it without choosing. daily_counts holds them under reason 6 with
-- the reports that typed a text, so the page could not tell a reason's share of those who
-- answered. These two tables count them beside the other counts, by UTC day and by UTC hour (for
-- the edges of a day in the maker's zone, as hourly_counts), Windows version and product
-- version, so that the cards and the chart of shares read counts, never reports. A report gave
-- no answer when its reason's raw bytes are exactly "Other: " (IngestReport's typed text empty;
-- a typed blank is an answer, if a poor one).
--
-- Each batch adds its own sums in its statement, in key order, as it does to daily_counts
-- (PostgresReportStore). Retention and purges delete whole days and hours of daily_counts and
-- hourly_counts, and the two triggers below take the same rows here.

CREATE TABLE no_answer_days (
  product  TEXT    NOT NULL,
  day      INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  version  TEXT    NOT NULL DEFAULT '',
  count    BIGINT  NOT NULL,
  PRIMARY KEY (product, day, os, version)
);
CREATE INDEX no_answer_days_day ON no_answer_days (day);

CREATE TABLE no_answer_hours (
  product  TEXT    NOT NULL,
  hour     INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  version  TEXT    NOT NULL DEFAULT '',
  count    BIGINT  NOT NULL,
  PRIMARY KEY (product, hour, os, version)
);
CREATE INDEX no_answer_hours_hour ON no_answer_hours (hour);

INSERT INTO no_answer_days (product, day, os, version, count)
SELECT product, day, os, version, count(*) FROM reports
WHERE reason = 6 AND reason_raw = '\x4f746865723a20'::bytea GROUP BY product, day, os, version;

INSERT INTO no_answer_hours (product, hour, os, version, count)
SELECT product, floor(received_at / 3600000.0)::integer, os, version, count(*) FROM reports
WHERE reason = 6 AND reason_raw = '\x4f746865723a20'::bytea GROUP BY 1, 2, 3, 4;

CREATE FUNCTION no_answer_days_delete() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  DELETE FROM no_answer_days
  WHERE product = OLD.product AND day = OLD.day AND os = OLD.os AND version = OLD.version;
  RETURN NULL;
END
$body$;

CREATE TRIGGER no_answer_days_delete AFTER DELETE ON daily_counts
FOR EACH ROW WHEN (OLD.reason = 6) EXECUTE FUNCTION no_answer_days_delete();

CREATE FUNCTION no_answer_hours_delete() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  DELETE FROM no_answer_hours
  WHERE product = OLD.product AND hour = OLD.hour AND os = OLD.os AND version = OLD.version;
  RETURN NULL;
END
$body$;

CREATE TRIGGER no_answer_hours_delete AFTER DELETE ON hourly_counts
FOR EACH ROW WHEN (OLD.reason = 6) EXECUTE FUNCTION no_answer_hours_delete();
