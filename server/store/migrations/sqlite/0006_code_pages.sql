-- The code page each report's raw bytes were decoded in, so that a later list of code pages can
-- decode them again knowing what was chosen. A report names it by a small id (one or two bytes a
-- report) into code_pages, which holds each name the server's --code-page gave once.
-- code_page is NULL for a report whose fields are plain ASCII (every code page reads them alike)
-- and for every report stored before this step: those were decoded in the server's one
-- --code-page of the time, which the database never knew.
CREATE TABLE code_pages (
  id    INTEGER PRIMARY KEY,
  name  TEXT    NOT NULL UNIQUE
);

ALTER TABLE reports ADD COLUMN code_page INTEGER;  -- code_pages.id
