#!/usr/bin/env python3
"""The exports of a year at 10 million reports (the dashboard benchmark's databases, SQLite and
PostgreSQL): for
each, a fresh server that has answered /api/summary of the year once, then one download with curl:
its time, its bytes, the SHA-256 of its body, and the server's resident memory before it (VmRSS)
and its peak after it (VmHWM). Run on two trees (--tree), the digests show whether both gave the
same bytes; a tree's data/ may be a link to another's, so that both read one database."""

import hashlib
import os

from dashboard import pg_data, sqlite_data
from harness import Bench, output, peak_kib, status_kib, stop
from pages import curl, dashboard_token

YEAR = "period=custom&since=2026-01-01&until=2026-12-31"
EXPORTS = [
    ("counts, every product, by day, split four ways, CSV", f"/export/counts.csv?{YEAR}"),
    ("the same as JSON", f"/export/counts.json?{YEAR}"),
    ("counts, every product, by week, CSV", f"/export/counts.csv?{YEAR}&by=week"),
    ("counts, by day, tz=America/Los_Angeles, CSV",
     f"/export/counts.csv?{YEAR}&tz=America/Los_Angeles"),
    ("counts, by week, tz=Asia/Kolkata, CSV", f"/export/counts.csv?{YEAR}&by=week&tz=Asia/Kolkata"),
    ("reports, one product's December, CSV",
     "/export.csv?product=PhotoTidy&since=2026-12-01&until=2026-12-31"),
    ("reports, one product's December, JSON lines",
     "/export.json?product=PhotoTidy&since=2026-12-01&until=2026-12-31"),
]


def main():
    with Bench("exports", __doc__) as bench:
        bench.machine()
        bench.build("uninstall-stats")
        os.makedirs(bench.data, exist_ok=True)
        reports, name = (1_000_000, "1m") if bench.quick else (10_000_000, "10m")
        token, auth = dashboard_token(bench)
        folder = os.path.join(bench.data, "pg")
        cluster = bench.pg_start(folder)
        for backend, database in (("SQLite", "sqlite:" + sqlite_data(bench, name, reports)),
                                  ("PostgreSQL", pg_data(bench, cluster, name, reports))):
            bench.say(f"-- {backend}")
            bench.say(f"{'export':<52} {'bytes':>11} {'time':>8} {'RSS before':>11} "
                      f"{'peak after':>11}  sha256")
            for label, path in EXPORTS:
                download(bench, database, token, auth, label, path)
        bench.pg_stop(folder)


def download(bench, database, token, auth, label, path):
    """One export from a fresh server: its size, time, digest, and the server's memory."""
    port = bench.next_port()
    server = bench.serve(port, database, "--dashboard-token-file", token)
    curl(f"http://127.0.0.1:{port}/api/summary?{YEAR}", "%{http_code}", "-H", auth)
    before = status_kib(server.pid, "VmRSS")
    file = os.path.join(bench.work, "export.out")
    seconds = float(output(["curl", "-s", "--fail", "--max-time", "600", "-o", file, "-w",
                            "%{time_total}", "-H", auth, f"http://127.0.0.1:{port}{path}"]))
    peak = peak_kib(server.pid)
    digest = hashlib.sha256()
    with open(file, "rb") as body:
        for block in iter(lambda: body.read(1 << 20), b""):
            digest.update(block)
    size = os.path.getsize(file)
    os.remove(file)
    bench.say(f"{label:<52} {size:>11} {seconds * 1000:>6.0f} ms {before / 1024:>8.1f} MB "
              f"{peak / 1024:>8.1f} MB  {digest.hexdigest()[:16]}")
    stop(server)

if __name__ == "__main__":
    main()
