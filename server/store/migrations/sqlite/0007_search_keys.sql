-- The search key of each typed text (its case- and accent-folded form, SearchKey in
-- server/report), kept beside the text's count rather than in each report: a search reads
-- typed_texts, and a text sent by many reports is folded and stored once. search_key() is
-- defined by the program on the connection that migrates, so that existing texts get the key
-- the ingest gives new ones.
ALTER TABLE typed_texts ADD COLUMN search_key TEXT NOT NULL DEFAULT '';
UPDATE typed_texts
SET search_key = search_key((SELECT typed_text FROM report_texts WHERE id = typed_texts.last_id));

DROP VIEW typed_text_rows;
CREATE VIEW typed_text_rows AS
SELECT t.product, t.day, t.os, r.typed_text AS text, t.count, t.last_id, t.search_key
FROM typed_texts AS t JOIN report_texts AS r ON r.id = t.last_id;
