-- The reports that gave no answer: "Other" with nothing typed, which the dialog sends when the
-- user presses Enter or closes it without choosing. daily_counts holds them under reason 6 with
-- the reports that typed a text, so the page could not tell a reason's share of those who
-- answered. These two tables count them beside the other counts, by UTC day and by UTC hour (for
-- the edges of a day in the maker's zone, as hourly_counts), Windows version and product
-- version, so that the cards and the chart of shares read counts, never reports. A report gave
-- no answer when its reason's raw bytes are exactly "Other: " (IngestReport's typed text empty;
-- a typed blank is an answer, if a poor one).
--
-- Each batch adds its own sums in its transaction (SqliteReportStore, as for daily_counts; a
-- trigger on each report cost a third of the rate of large batches). Retention and purges delete
-- whole days and hours of daily_counts and hourly_counts, and the two triggers below take the
-- same rows here.

CREATE TABLE no_answer_days (
  product  TEXT    NOT NULL,
  day      INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  version  TEXT    NOT NULL DEFAULT '',
  count    INTEGER NOT NULL,
  PRIMARY KEY (product, day, os, version)
) WITHOUT ROWID;
CREATE INDEX no_answer_days_day ON no_answer_days (day);

CREATE TABLE no_answer_hours (
  product  TEXT    NOT NULL,
  hour     INTEGER NOT NULL,
  os       TEXT    NOT NULL,
  version  TEXT    NOT NULL DEFAULT '',
  count    INTEGER NOT NULL,
  PRIMARY KEY (product, hour, os, version)
) WITHOUT ROWID;
CREATE INDEX no_answer_hours_hour ON no_answer_hours (hour);

INSERT INTO no_answer_days (product, day, os, version, count)
SELECT product, day, os, version, count(*) FROM reports
WHERE reason = 6 AND reason_raw = X'4F746865723A20' GROUP BY product, day, os, version;

INSERT INTO no_answer_hours (product, hour, os, version, count)
SELECT product, (received_at - ((received_at % 3600000) + 3600000) % 3600000) / 3600000, os,
       version, count(*)
FROM reports WHERE reason = 6 AND reason_raw = X'4F746865723A20' GROUP BY 1, 2, 3, 4;

CREATE TRIGGER no_answer_days_delete AFTER DELETE ON daily_counts WHEN OLD.reason = 6
BEGIN
  DELETE FROM no_answer_days
  WHERE product = OLD.product AND day = OLD.day AND os = OLD.os AND version = OLD.version;
END;

CREATE TRIGGER no_answer_hours_delete AFTER DELETE ON hourly_counts WHEN OLD.reason = 6
BEGIN
  DELETE FROM no_answer_hours
  WHERE product = OLD.product AND hour = OLD.hour AND os = OLD.os AND version = OLD.version;
END;
