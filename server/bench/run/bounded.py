#!/usr/bin/env python3
"""The page and /api/summary over a database poisoned as a stranger can poison it: `generate` for
the real reports, then 100,000 made-up product codes and 20,000 made-up Windows names written
straight into the summary tables, one count each over the last 30 days (SQLite and PostgreSQL). The
page reads only the summary tables, so this is what it meets after as many reports sent to the
ingest URL. Their size and time, the server's peak memory with 15 page loads at once, and /health
and ingest latency meanwhile, with --threads 4."""

import concurrent.futures
import os
import subprocess
import time

from harness import Bench, output, peak_kib, sql, stop
from pages import curl, dashboard_token, generate, timed, timed_header, timed_row

PATHS = ("/", "/api/summary", "/?period=all", "/?product_search=JUNK0123", "/?product=JUNK012345",
         "/?os=Made+up+Windows+00042")
COUNTS = ("SELECT count(DISTINCT product) || ' products, ' || count(DISTINCT os) || ' os values, '"
          " || count(*) || ' daily counts' FROM daily_counts")


def today():
    return int(time.time()) // 86400


def poisoned_sqlite(bench):
    """The rollups and the totals over the products are added as a batch adds them (only
    deletions from daily_counts are followed by triggers)."""
    path = os.path.join(bench.work, "poisoned.db")
    generate(bench, "sqlite:" + path, 100_000)
    output(["sqlite3", path, f"""WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n
                                                         WHERE i < 99999)
    INSERT INTO daily_counts (product, day, reason, os, count)
    SELECT printf('JUNK%06d', i), {today()} - i % 30, i % 7,
           CASE WHEN i < 20000 THEN printf('Made up Windows %05d', i) ELSE 'Windows XP' END, 1
    FROM n;
    INSERT INTO product_days (product, day, count)
    SELECT product, day, sum(count) FROM daily_counts WHERE product LIKE 'JUNK%' GROUP BY 1, 2
    ON CONFLICT (product, day) DO UPDATE SET count = count + excluded.count;
    INSERT INTO monthly_counts (product, month, reason, os, count)
    SELECT product, day - CAST(strftime('%d', day * 86400, 'unixepoch') AS INTEGER) + 1, reason,
           os, sum(count)
    FROM daily_counts WHERE product LIKE 'JUNK%' GROUP BY 1, 2, 3, 4
    ON CONFLICT (product, month, reason, os) DO UPDATE SET count = count + excluded.count;
    INSERT INTO version_days (product, day, version, reason, count)
    SELECT product, day, version, reason, sum(count) FROM daily_counts WHERE product LIKE 'JUNK%'
    GROUP BY 1, 2, 3, 4
    ON CONFLICT (product, day, version, reason) DO UPDATE SET count = count + excluded.count;
    INSERT INTO daily_totals (day, reason, os, count)
    SELECT day, reason, os, sum(count) FROM daily_counts WHERE product LIKE 'JUNK%' GROUP BY 1, 2, 3
    ON CONFLICT (day, reason, os) DO UPDATE SET count = count + excluded.count;
    INSERT INTO monthly_totals (month, reason, os, count)
    SELECT day - CAST(strftime('%d', day * 86400, 'unixepoch') AS INTEGER) + 1, reason, os,
           sum(count)
    FROM daily_counts WHERE product LIKE 'JUNK%' GROUP BY 1, 2, 3
    ON CONFLICT (month, reason, os) DO UPDATE SET count = count + excluded.count;"""])
    return "sqlite:" + path


def poisoned_pg(bench, cluster):
    """The same on a database of the private cluster, made afresh every run; PostgreSQL's rollups
    are written here."""
    uri = cluster.rsplit("/", 1)[0] + "/bench_poisoned"
    output(["psql", cluster, "-qc", "DROP DATABASE IF EXISTS bench_poisoned"],
           stderr=subprocess.DEVNULL)
    output(["psql", cluster, "-qc", "CREATE DATABASE bench_poisoned"])
    generate(bench, uri, 100_000)
    output(["psql", uri, "-qc", f"""INSERT INTO daily_counts (product, day, reason, os, count)
    SELECT 'JUNK' || lpad(i::text, 6, '0'), {today()} - i % 30, i % 7,
           CASE WHEN i < 20000 THEN 'Made up Windows ' || lpad(i::text, 5, '0') ELSE 'Windows XP' END, 1
    FROM generate_series(0, 99999) AS i;
    INSERT INTO product_days AS d (product, day, count)
    SELECT product, day, sum(count) FROM daily_counts WHERE product LIKE 'JUNK%' GROUP BY 1, 2
    ON CONFLICT (product, day) DO UPDATE SET count = d.count + excluded.count;
    INSERT INTO monthly_counts AS m (product, month, reason, os, count)
    SELECT product, day - extract(day FROM DATE '1970-01-01' + day)::integer + 1, reason, os,
           sum(count)
    FROM daily_counts WHERE product LIKE 'JUNK%' GROUP BY 1, 2, 3, 4
    ON CONFLICT (product, month, reason, os) DO UPDATE SET count = m.count + excluded.count;
    INSERT INTO daily_totals AS dt (day, reason, os, count)
    SELECT day, reason, os, sum(count) FROM daily_counts WHERE product LIKE 'JUNK%' GROUP BY 1, 2, 3
    ON CONFLICT (day, reason, os) DO UPDATE SET count = dt.count + excluded.count;
    INSERT INTO monthly_totals AS mt (month, reason, os, count)
    SELECT day - extract(day FROM DATE '1970-01-01' + day)::integer + 1, reason, os, sum(count)
    FROM daily_counts WHERE product LIKE 'JUNK%' GROUP BY 1, 2, 3
    ON CONFLICT (month, reason, os) DO UPDATE SET count = mt.count + excluded.count;
    ANALYZE;"""])
    return uri


def latencies(url, count):
    """COUNT requests one after the other, 0.1 s apart, each on a new curl: the p50 and the
    maximum of their times in milliseconds, and how many were not 2xx."""
    times, bad = [], 0
    for _ in range(count):
        try:
            code, seconds = curl(url, "%{http_code} %{time_total}", "--max-time", "30").split()
        except subprocess.CalledProcessError:
            code, seconds = "000", "30"
        times.append(float(seconds) * 1000)
        bad += not code.startswith("2")
        time.sleep(0.1)
    times.sort()
    return times[(len(times) + 1) // 2 - 1], times[-1], bad


def run(bench, label, database):
    """The figures of one poisoned database."""
    port = bench.next_port()
    token, auth = dashboard_token(bench)
    server = bench.serve(port, database, "--rate-limit", "0", "--dashboard-token-file", token,
                         threads=4)
    timed_header(bench, label)
    for path in PATHS:
        timed_row(bench, f"one connection: {path}", timed(bench, port, path, 3, [auth]))
    bench.say(f"-- 15 page loads at once for {bench.duration} s (wrk -c 15), --threads 4; "
              "meanwhile, 0.1 s apart:")
    before = peak_kib(server.pid)
    url = f"http://127.0.0.1:{port}"
    with concurrent.futures.ThreadPoolExecutor(1) as background:
        loads = background.submit(bench.wrk, url + "/", "report.lua", 15, bench.duration, "10s",
                                  threads=5, headers=[auth])
        time.sleep(1)
        count = bench.duration * 3
        health = latencies(url + "/health", count)
        ingest = latencies(url + "/stat/uninstall.php?prj=Bench&reason=Unstable&os=Windows+XP",
                           count)
        pages = loads.result()
    bench.say(f"  {'page loads (/)':<40} p50 {pages['p50us'] / 1000:>7.1f} ms, p99 "
              f"{pages['p99us'] / 1000:>7.1f} ms, {pages['requests']} requests, "
              f"non-2xx {pages['non2xx']}")
    for name, (p50, most, bad) in (("/health", health), ("ingest (a report)", ingest)):
        bench.say(f"  {name:<40} p50 {p50:>7.1f} ms, max {most:>7.1f} ms, non-2xx {bad} of {count}")
    bench.say(f"  {'server peak memory (VmHWM)':<40} {before / 1024:>6.1f} MB before the loads, "
              f"{peak_kib(server.pid) / 1024:>6.1f} MB after")
    stop(server)


def main():
    with Bench("bounded", __doc__) as bench:
        bench.machine()
        bench.build("uninstall-stats")
        os.makedirs(bench.data, exist_ok=True)
        bench.say("== Bounded pages: 100,000 product codes and 20,000 Windows names stored")
        database = poisoned_sqlite(bench)
        bench.say(f"  SQLite: {sql(database, COUNTS)}")
        run(bench, "SQLite", database)
        folder = os.path.join(bench.data, "pg")
        cluster = bench.pg_start(folder)
        database = poisoned_pg(bench, cluster)
        bench.say(f"  PostgreSQL: {sql(database, COUNTS)}")
        run(bench, "PostgreSQL", database)
        bench.pg_stop(folder)


if __name__ == "__main__":
    main()
