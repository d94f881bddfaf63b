-- A step reserved for work on another branch (the product versions and the maker's time zone),
-- so that the numbers stay without gaps here; that branch's own file of this number replaces
-- this one when both are merged. It changes nothing.
SELECT 1;
