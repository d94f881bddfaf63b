-- The product's version, split by the server off the end of the product code the program sent
-- ("Velmora Studio 2.4.1": product "Velmora Studio", version "2.4.1"; SplitProductVersion in
-- server/report), '' where the code names none. Reports stored before this step keep the
-- product they were stored under and get '': the codes of that time were sent without the
-- server knowing any rule, a trailing number in them ("Product 2024") was the maker's name
-- for the product, and renaming products under the maker's allow list, purges and bookmarks
-- is not for a migration to decide. A column with a constant default rewrites no table.
ALTER TABLE reports ADD COLUMN version text NOT NULL DEFAULT '';

-- The version is the last column of the keys of daily_counts and typed_texts, so that every
-- reading by product and day goes on using the same ranges, and a version narrows them. The
-- coarser sums (product_days, monthly_counts, the totals over every product) keep no version:
-- they add up every version, so their triggers stay what they were.
ALTER TABLE daily_counts ADD COLUMN version text NOT NULL DEFAULT '';
ALTER TABLE daily_counts DROP CONSTRAINT daily_counts_pkey,
  ADD PRIMARY KEY (product, day, reason, os, version);
ALTER TABLE typed_texts ADD COLUMN version text NOT NULL DEFAULT '';
ALTER TABLE typed_texts DROP CONSTRAINT typed_texts_pkey,
  ADD PRIMARY KEY (product, day, os, text_key, version);

-- Each version of a product: its reports and the first day that has any, for the page's list of
-- versions and the markers on its chart of days, whatever the period shown. The batch statement
-- adds to it; a deletion from daily_counts takes its counts off by the trigger below, once per
-- statement, and moves first_day on to the first day still stored.
CREATE TABLE product_versions (
  product    text    NOT NULL,
  version    text    NOT NULL,
  first_day  integer NOT NULL,
  count      bigint  NOT NULL,
  PRIMARY KEY (product, version)
);
INSERT INTO product_versions (product, version, first_day, count)
SELECT product, '', min(day), sum(count) FROM daily_counts GROUP BY product;

-- daily_counts added up over the Windows versions: a row a product, day, version and reason,
-- so that the page's list of a product's versions with their reasons reads a few rows a day
-- instead of one for every Windows version as well. The batch statement adds to it; deletions
-- take off through the trigger below.
CREATE TABLE version_days (
  product  text    NOT NULL,
  day      integer NOT NULL,
  version  text    NOT NULL,
  reason   integer NOT NULL,
  count    bigint  NOT NULL,
  PRIMARY KEY (product, day, version, reason)
);
INSERT INTO version_days (product, day, version, reason, count)
SELECT product, day, version, reason, sum(count) FROM daily_counts GROUP BY 1, 2, 3, 4;

CREATE FUNCTION daily_counts_versions_delete() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  UPDATE version_days AS v SET count = v.count - g.count
  FROM (SELECT product, day, version, reason, sum(count) AS count FROM gone GROUP BY 1, 2, 3, 4)
    AS g
  WHERE v.product = g.product AND v.day = g.day AND v.version = g.version
    AND v.reason = g.reason;
  DELETE FROM version_days AS v
  USING (SELECT DISTINCT product, day, version, reason FROM gone) AS g
  WHERE v.product = g.product AND v.day = g.day AND v.version = g.version
    AND v.reason = g.reason AND v.count <= 0;
  UPDATE product_versions AS v SET count = v.count - g.count
  FROM (SELECT product, version, sum(count) AS count FROM gone GROUP BY 1, 2) AS g
  WHERE v.product = g.product AND v.version = g.version;
  DELETE FROM product_versions AS v
  USING (SELECT DISTINCT product, version FROM gone) AS g
  WHERE v.product = g.product AND v.version = g.version AND v.count <= 0;
  UPDATE product_versions AS v
  SET first_day = (SELECT min(d.day) FROM daily_counts AS d
                   WHERE d.product = v.product AND d.version = v.version)
  FROM (SELECT product, version, min(day) AS day FROM gone GROUP BY 1, 2) AS g
  WHERE v.product = g.product AND v.version = g.version AND v.first_day >= g.day;
  RETURN NULL;
END
$body$;

CREATE TRIGGER daily_counts_versions_delete AFTER DELETE ON daily_counts
REFERENCING OLD TABLE AS gone
FOR EACH STATEMENT EXECUTE FUNCTION daily_counts_versions_delete();

-- As before, with the version; the product's raw bytes, where the row keeps none, are those of
-- the code the program sent: the product, a blank and the version (the store keeps them apart
-- where the code had another separator).
DROP VIEW typed_text_rows;
DROP VIEW report_texts;
CREATE VIEW report_texts AS
SELECT id, received_at, day, product, version, reason,
       coalesce(reason_text, convert_from(reason_raw, 'UTF8')) AS reason_text,
       CASE WHEN reason = 6 THEN substr(coalesce(reason_text, convert_from(reason_raw, 'UTF8')), 8) END
         AS typed_text,
       os,
       coalesce(product_raw,
                convert_to(CASE WHEN version = '' THEN product ELSE product || ' ' || version END,
                           'UTF8')) AS product_raw,
       reason_raw,
       coalesce(os_raw, convert_to(os, 'UTF8')) AS os_raw
FROM reports;

CREATE VIEW typed_text_rows AS
SELECT t.product, t.day, t.os, t.version, r.typed_text AS text, t.count, t.last_id, t.search_key
FROM typed_texts AS t JOIN report_texts AS r ON r.id = t.last_id;
