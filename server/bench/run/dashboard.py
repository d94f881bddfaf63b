#!/usr/bin/env python3
"""The dashboard's figures: summary page, /api/summary and typed-text page 1 against page 1,000 for
one product and a year, with 10 thousand and 10 million reports stored (SQLite and PostgreSQL), the
page's weight, and the export of 1 million reports (rows/s, peak memory growth). The databases are
made by `uninstall-stats generate` once and kept in the tree's data/ between runs (10 million
reports take minutes to make): SQLite files, and databases of a private PostgreSQL cluster kept
there too."""

import os
import subprocess
import sys
import time

from harness import Bench, output, peak_kib, sql, status_kib, stop
from pages import YEAR, curl, dashboard_token, generate, timed, timed_header, timed_row

PRODUCT = "PhotoTidy"


def sqlite_data(bench, name, reports):
    """The path of a cached SQLite database of REPORTS generated reports."""
    path = os.path.join(bench.data, f"sqlite-{name}.db")
    if not os.path.exists(path + ".done"):
        for leftover in (path, path + "-wal", path + "-shm"):
            if os.path.exists(leftover):
                os.remove(leftover)
        bench.say(f"  generating {reports} reports into {path}", stream=sys.stderr)
        generate(bench, "sqlite:" + path, reports, "--until", "2026-12-31", stdout=sys.stderr)
        open(path + ".done", "w").close()
    return path


def pg_data(bench, cluster, name, reports):
    """The URI of a cached PostgreSQL database of REPORTS generated reports. An empty database
    named after it marks it complete, so that an interrupted generation is made again."""
    name = f"bench_{name}"
    uri = cluster.rsplit("/", 1)[0] + "/" + name
    done = sql(cluster, f"SELECT count(*) FROM pg_database WHERE datname = '{name}_done'")
    if done != "1":
        output(["psql", cluster, "-qc", f"DROP DATABASE IF EXISTS {name}"])
        output(["psql", cluster, "-qc", f"CREATE DATABASE {name}"])
        bench.say(f"  generating {reports} reports into PostgreSQL database {name}",
                  stream=sys.stderr)
        generate(bench, uri, reports, "--until", "2026-12-31", stdout=sys.stderr)
        output(["psql", cluster, "-qc", f"CREATE DATABASE {name}_done"])
    return uri


def typed_cursor(database, page):
    """The "after" cursor that opens typed-text page PAGE (25 texts a page, newest first), or
    nothing when the product has fewer pages."""
    return sql(database, f"SELECT day || '.' || last_id FROM typed_texts WHERE product = "
               f"'{PRODUCT}' AND day BETWEEN 20454 AND 20818 ORDER BY day DESC, last_id DESC "
               f"LIMIT 1 OFFSET {(page - 1) * 25 - 1}")


class Dashboard:
    def __init__(self, bench):
        self.bench = bench
        self.token, self.auth = dashboard_token(bench)
        self.seconds = 1 if bench.quick else 3

    def serve(self, database, **options):
        port = self.bench.next_port()
        server = self.bench.serve(port, database, "--dashboard-token-file", self.token, **options)
        return server, port

    def timed_row(self, port, label, path):
        timed_row(self.bench, label, timed(self.bench, port, path, self.seconds, [self.auth]))

    def pages(self, label, database):
        """The summary page, /api/summary and the typed-text pages of one product over the year."""
        server, port = self.serve(database)
        query = f"product={PRODUCT}&{YEAR}"
        self.timed_row(port, f"{label}: summary page (typed texts page 1)", f"/?{query}")
        self.timed_row(port, f"{label}: /api/summary", f"/api/summary?{query}")
        for page in (1000, 100, 10):
            cursor = typed_cursor(database, page)
            if cursor:
                self.timed_row(port, f"{label}: typed texts page {page}",
                               f"/?{query}&after={cursor}")
                break
        stop(server)

    def weight(self, database):
        server, port = self.serve(database, threads=None)
        total = 0
        for path in (f"/?product={PRODUCT}&{YEAR}", "/dashboard.css", "/dashboard.js"):
            size = int(curl(f"http://127.0.0.1:{port}{path}", "%{size_download}", "-H", self.auth))
            total += size
            self.bench.say(f"  {path:<44} {size:>8} bytes")
        self.bench.say(f"  {'total':<44} {total:>8} bytes")
        stop(server)

    def export_over_http(self, database, form):
        server, port = self.serve(database)
        curl(f"http://127.0.0.1:{port}/api/summary?{YEAR}", "%{http_code}", "-H", self.auth)
        before = status_kib(server.pid, "VmRSS")
        file = os.path.join(self.bench.work, f"export.{form}")
        seconds = float(output(["curl", "-s", "--max-time", "600", "-o", file, "-w",
                                "%{time_total}", "-H", self.auth,
                                f"http://127.0.0.1:{port}/export.{form}?period=all"]))
        after = peak_kib(server.pid)
        rows = export_rows(file, form)
        os.remove(file)
        self.bench.say(f"  {'/export.' + form + ' over HTTP':<44} {rows:>8} rows in "
                       f"{seconds:>6.2f} s, {rows / seconds:>8.0f} rows/s, peak memory growth "
                       f"{(after - before) / 1024:>6.1f} MB")
        stop(server)

    def export_command(self, database, form):
        file = os.path.join(self.bench.work, f"export.{form}")
        started = time.monotonic()
        with open(file, "w") as out:
            process = subprocess.Popen([self.bench.program("uninstall-stats"), "export",
                                        "--database", database, "--format", form], stdout=out)
            _, status, usage = os.wait4(process.pid, 0)
            process.returncode = os.waitstatus_to_exitcode(status)
        seconds = time.monotonic() - started
        if process.returncode != 0:
            raise RuntimeError(f"uninstall-stats export failed ({process.returncode})")
        rows = export_rows(file, form)
        os.remove(file)
        # ru_maxrss of the one child waited for: its peak resident memory in KiB.
        self.bench.say(f"  {'uninstall-stats export --format ' + form:<44} {rows:>8} rows in "
                       f"{seconds:>6.2f} s, {rows / seconds:>8.0f} rows/s, peak memory "
                       f"{usage.ru_maxrss / 1024:>6.1f} MB")


def export_rows(path, form):
    """The reports in an export (a CSV file has a header line)."""
    with open(path, "rb") as export:
        lines = sum(1 for _ in export)
    return lines - 1 if form == "csv" else lines


def main():
    with Bench("dashboard", __doc__) as bench:
        bench.machine()
        bench.build("uninstall-stats")
        os.makedirs(bench.data, exist_ok=True)
        dashboard = Dashboard(bench)
        big, big_name, export, export_name = 10_000_000, "10m", 1_000_000, "1m"
        if bench.quick:
            big, big_name, export, export_name = 1_000_000, "1m", 100_000, "100k"
        bench.say("== Dashboard: one product (PhotoTidy), one year; one connection asking again "
                  "and again")
        timed_header(bench, "")
        small_sqlite = sqlite_data(bench, "10k", 10_000)
        big_sqlite = sqlite_data(bench, big_name, big)
        dashboard.pages("SQLite, 10 thousand", "sqlite:" + small_sqlite)
        dashboard.pages(f"SQLite, {big_name}", "sqlite:" + big_sqlite)
        folder = os.path.join(bench.data, "pg")
        cluster = bench.pg_start(folder)
        small_pg = pg_data(bench, cluster, "10k", 10_000)
        big_pg = pg_data(bench, cluster, big_name, big)
        dashboard.pages("PostgreSQL, 10 thousand", small_pg)
        dashboard.pages(f"PostgreSQL, {big_name}", big_pg)

        bench.say("-- page weight of the summary page (SQLite, 10 thousand)")
        dashboard.weight("sqlite:" + small_sqlite)

        bench.say(f"-- export of {export} reports (SQLite)")
        export_db = "sqlite:" + sqlite_data(bench, export_name, export)
        for form in ("csv", "json"):
            dashboard.export_over_http(export_db, form)
        for form in ("csv", "json"):
            dashboard.export_command(export_db, form)
        bench.pg_stop(folder)


if __name__ == "__main__":
    main()
