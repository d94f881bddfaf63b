-- The typed-text list of all products pages newest first on this index, as the list of one
-- product does on typed_texts_newest.
CREATE INDEX typed_texts_all_newest ON typed_texts (day DESC, last_id DESC);
