-- typed_text_days is added to by the batch statement from the batch's own sums (one upsert a
-- product, day and text, in its key order, beside those of typed_texts), and by a redecode from
-- the rows it counts again, instead of by a PL/pgSQL call for every typed_texts row a batch
-- upserts. Deletions from typed_texts (retention, a purge, the health probe, a redecode's
-- clearing) still take their counts off by the trigger, which now follows deletions only. The
-- other rollups were written by the batch statement already.
CREATE OR REPLACE FUNCTION typed_text_days_follow() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  UPDATE typed_text_days SET count = count - OLD.count
  WHERE product = OLD.product AND day = OLD.day AND text_key = OLD.text_key;
  DELETE FROM typed_text_days
  WHERE product = OLD.product AND day = OLD.day AND text_key = OLD.text_key AND count <= 0;
  RETURN NULL;
END
$body$;

DROP TRIGGER typed_text_days_follow ON typed_texts;
CREATE TRIGGER typed_text_days_follow AFTER DELETE ON typed_texts
FOR EACH ROW EXECUTE FUNCTION typed_text_days_follow();
