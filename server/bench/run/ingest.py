#!/usr/bin/env python3
"""Requests/s, p50/p99 latency and peak memory, keep-alive and a new connection per request, for
nginx answering OK (the ceiling), nginx + php-fpm + SQLite (a PHP script a maker would write), this
server on SQLite and on PostgreSQL; their ratios; the stored count checked against wrk's count of
200 replies."""

import os

from harness import Bench
from ingest_targets import nginx_ok, nginx_php, pg_server, sqlite_server


def ratio(rps, a, b):
    return f"{rps[a] / rps[b]:.2f}" if rps.get(b, 0) > 0 and a in rps else "-"


def main():
    with Bench("ingest", __doc__) as bench:
        bench.machine()
        bench.build("uninstall-stats")
        cluster = bench.pg_start(os.path.join(bench.work, "pg"))
        bench.say("== Ingest: GET /stat/uninstall.php with report URLs, stored before the OK")
        bench.row_header()
        rps = {}
        runs = [(mode, c) for c in bench.connection_counts for mode in ("keep-alive", "close")]
        for mode, connections in runs:
            rps["nginx", mode, connections] = nginx_ok(bench, mode, connections)["rps"]
            rps["php", mode, connections] = nginx_php(bench, mode, connections)["rps"]
            rps["sqlite", mode, connections] = sqlite_server(
                bench, "this server, SQLite (FULL)", mode, connections)["rps"]
            rps["pg", mode, connections] = pg_server(bench, cluster, mode, connections)["rps"]
        bench.say("-- ratios of requests/s (goal on SQLite: >= 0.5 x nginx, >= 20 x PHP)")
        bench.say(f"{'connection':<10} {'conns':>5} {'SQLite/nginx':>14} {'SQLite/PHP':>14} "
                  f"{'PG/nginx':>14} {'PG/PHP':>14}")
        for mode, c in runs:
            cells = [ratio(rps, (server, mode, c), (other, mode, c))
                     for server in ("sqlite", "pg") for other in ("nginx", "php")]
            bench.say(f"{mode:<10} {c:>5} " + " ".join(f"{cell:>14}" for cell in cells))


if __name__ == "__main__":
    main()
