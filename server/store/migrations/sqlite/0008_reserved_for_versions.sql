-- This number belongs to the step that adds the product's version to the reports and the
-- daily counts, made at the same time as the hourly counts of 0009; this file only keeps the
-- numbers without a gap until that step takes its place.
SELECT 1;
