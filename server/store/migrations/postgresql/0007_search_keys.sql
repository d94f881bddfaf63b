-- The search key of each typed text (its case- and accent-folded form, SearchKey in
-- server/report), kept beside the text's count rather than in each report: a search reads
-- typed_texts, and a text sent by many reports is folded and stored once. PostgreSQL cannot
-- call the program's ICU folding, and its own lower() and unaccent differ from it, so the
-- program fills the keys of existing texts right after this step, in the same transaction
-- (FillSearchKeys in PostgresMigrate.cpp), and then makes the column NOT NULL.
ALTER TABLE typed_texts ADD COLUMN search_key text;

DROP VIEW typed_text_rows;
CREATE VIEW typed_text_rows AS
SELECT t.product, t.day, t.os, r.typed_text AS text, t.count, t.last_id, t.search_key
FROM typed_texts AS t JOIN report_texts AS r ON r.id = t.last_id;
