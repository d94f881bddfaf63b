-- The typed texts added up over the Windows versions: a row per product, day and text, with the
-- count, the newest report and the search key, kept from typed_texts by the trigger below in the
-- same transaction as every change to it (a batch, retention, a purge, the health probe, a
-- redecode). The ranking of the most common texts reads it whenever no Windows version is chosen:
-- a year of one product at 10 million reports is about 4,400 rows here against 45,000 of
-- typed_texts, which hold a row per Windows version too.
CREATE TABLE typed_text_days (
  product    TEXT    NOT NULL,
  day        INTEGER NOT NULL,
  text_key   BYTEA   NOT NULL,
  count      BIGINT  NOT NULL,
  last_id    BIGINT  NOT NULL,
  search_key TEXT    NOT NULL,
  PRIMARY KEY (product, day, text_key)
);
-- The ranking of every product reads the days from the newest.
CREATE INDEX typed_text_days_day ON typed_text_days (day);

INSERT INTO typed_text_days (product, day, text_key, count, last_id, search_key)
SELECT product, day, text_key, sum(count), max(last_id), min(search_key)
FROM typed_texts GROUP BY product, day, text_key;

-- The store only adds to a count (an upsert's DO UPDATE) or deletes a row, and never changes a
-- row's key; a redecode counts its texts with an empty search key and fills the keys in after. The newest report stays as it was when a row of one Windows version goes: retention
-- and purges delete whole days, so the row goes too, and a redecode keeps every report.
CREATE FUNCTION typed_text_days_follow() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  IF TG_OP = 'INSERT' THEN
    INSERT INTO typed_text_days (product, day, text_key, count, last_id, search_key)
    VALUES (NEW.product, NEW.day, NEW.text_key, NEW.count, NEW.last_id, NEW.search_key)
    ON CONFLICT (product, day, text_key) DO UPDATE
    SET count = typed_text_days.count + excluded.count,
        last_id = greatest(typed_text_days.last_id, excluded.last_id);
  ELSIF TG_OP = 'UPDATE' THEN
    UPDATE typed_text_days
    SET count = count + NEW.count - OLD.count, last_id = greatest(last_id, NEW.last_id),
        search_key = CASE WHEN NEW.search_key = '' THEN search_key ELSE NEW.search_key END
    WHERE product = NEW.product AND day = NEW.day AND text_key = NEW.text_key;
  ELSE
    UPDATE typed_text_days SET count = count - OLD.count
    WHERE product = OLD.product AND day = OLD.day AND text_key = OLD.text_key;
    DELETE FROM typed_text_days
    WHERE product = OLD.product AND day = OLD.day AND text_key = OLD.text_key AND count <= 0;
  END IF;
  RETURN NULL;
END
$body$;

CREATE TRIGGER typed_text_days_follow AFTER INSERT OR UPDATE OR DELETE ON typed_texts
FOR EACH ROW EXECUTE FUNCTION typed_text_days_follow();
