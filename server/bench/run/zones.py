#!/usr/bin/env python3
"""The page in a time zone against the page in UTC: the summary page and /api/summary of one
product and of every product over a year (and of one product with a reason chosen, whose chart
reads the hourly counts by kind), in UTC, America/Los_Angeles (whole hours, daylight saving) and
Asia/Kolkata (+5:30), with 10 million reports (1 million with --quick) on SQLite and PostgreSQL.
The databases are dashboard.py's, made once by `uninstall-stats generate` and kept in data/."""

import os

from dashboard import PRODUCT, Dashboard, pg_data, sqlite_data
from harness import Bench, stop
from pages import YEAR, timed_header

ZONES = ("UTC", "America/Los_Angeles", "Asia/Kolkata")
VIEWS = (
    ("one product", f"product={PRODUCT}&{YEAR}"),
    ("every product", YEAR),
    ("one product, Unstable", f"product={PRODUCT}&reason=0&{YEAR}"),
)


def zone_pages(dashboard, label, database):
    server, port = dashboard.serve(database)
    for view, query in VIEWS:
        for zone in ZONES:
            tz = zone.replace("/", "%2F")
            dashboard.timed_row(port, f"{label}, {view}, {zone}: page", f"/?{query}&tz={tz}")
        for zone in ZONES:
            tz = zone.replace("/", "%2F")
            dashboard.timed_row(port, f"{label}, {view}, {zone}: API",
                                f"/api/summary?{query}&tz={tz}")
    stop(server)


def main():
    with Bench("zones", __doc__) as bench:
        bench.machine()
        bench.build("uninstall-stats")
        os.makedirs(bench.data, exist_ok=True)
        dashboard = Dashboard(bench)
        big, big_name = (1_000_000, "1m") if bench.quick else (10_000_000, "10m")
        bench.say("== The page of a year in a zone; one connection asking again and again")
        timed_header(bench, "")
        zone_pages(dashboard, f"SQLite, {big_name}", "sqlite:" + sqlite_data(bench, big_name, big))
        folder = os.path.join(bench.data, "pg")
        cluster = bench.pg_start(folder)
        zone_pages(dashboard, f"PostgreSQL, {big_name}", pg_data(bench, cluster, big_name, big))
        bench.pg_stop(folder)


if __name__ == "__main__":
    main()
