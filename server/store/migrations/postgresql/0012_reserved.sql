-- Held for a step being written on another branch; this one does nothing. When that branch's
-- step of the same number arrives, this file goes (the configure step refuses two of a number).
SELECT 1;
