-- The sums of daily_counts and typed_texts that the readers read instead (product_days,
-- monthly_counts, version_days, typed_text_days) are added by each batch from its own sums
-- (SqliteRollups), in the batch's transaction, as the totals over every product and the hourly
-- counts are: the triggers below ran for every row a batch upserted, a product's day once for
-- each of its reasons, Windows versions and versions, and took 29 % of the writer's processor
-- time for a batch of 64 reports (docs/server-benchmarks.md, section 24). A redecode adds to
-- typed_text_days what it writes into typed_texts the same way. Deletions (retention, a purge,
-- the health probe, a redecode's clearing) still take their counts off by the delete triggers,
-- which stay.
DROP TRIGGER daily_counts_rollup_insert;
DROP TRIGGER daily_counts_rollup_update;
DROP TRIGGER daily_counts_version_days_insert;
DROP TRIGGER daily_counts_version_days_update;
DROP TRIGGER typed_text_days_insert;
DROP TRIGGER typed_text_days_update;
