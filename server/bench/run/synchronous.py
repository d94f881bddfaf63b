#!/usr/bin/env python3
"""SQLite synchronous=FULL against NORMAL: StoreBatch at batch sizes 1, 64, 1024 (Google
Benchmark, PostgreSQL beside), and whole-server runs with each setting."""

import os
import re
import subprocess

from harness import Bench
from ingest_targets import sqlite_server


def main():
    with Bench("synchronous", __doc__) as bench:
        bench.machine()
        bench.build("store-batch-benchmark", "uninstall-stats")
        cluster = bench.pg_start(os.path.join(bench.work, "pg"))
        bench.say("== SQLite synchronous=FULL against NORMAL (WAL, one transaction a batch); "
                  "PostgreSQL beside")
        folder = os.path.join(bench.work, "sync")
        os.makedirs(folder)
        min_time = "0.5" if bench.quick else "2"
        done = subprocess.run(
            [bench.program("store-batch-benchmark"), f"--benchmark_min_time={min_time}"],
            env={**os.environ, "STATS_BENCH_DIR": folder, "STATS_BENCH_POSTGRESQL": cluster},
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=1800, check=True)
        for line in done.stdout.splitlines():
            if re.match(r"(BM_|Benchmark|-)", line):
                bench.say(line)
        bench.say("-- whole server, keep-alive, SQLite FULL against NORMAL")
        bench.row_header()
        for connections in bench.connection_counts:
            sqlite_server(bench, "this server, SQLite FULL", "keep-alive", connections)
            sqlite_server(bench, "this server, SQLite NORMAL", "keep-alive", connections,
                          "--sqlite-synchronous", "normal")


if __name__ == "__main__":
    main()
