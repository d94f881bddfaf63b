#!/usr/bin/env python3
"""Requests/s, p50/p99 latency and peak memory, keep-alive and a new connection per request, for
nginx answering OK, nginx + php-fpm + SQLite (a PHP script a maker would write), this server on
SQLite and on PostgreSQL; beside them, measured in the same run on the database's file system,
what one durable commit costs and the durability ceiling it sets (connections / commit latency);
every ratio against the lower of nginx and that ceiling; where this server's time goes, thread by
thread; the latency of confirmation at half the peak; and all of it again with the servers pinned
to one processor (nginx with one worker, this server with one io thread). The stored count is
checked against wrk's count of 200 replies in every run."""

import os
import subprocess

from durability import measure
from harness import Bench
from ingest_targets import nginx_ok, nginx_php, pg_server, sqlite_server
from threads import (perf_works, place_malloc_probe, remove_malloc_probe, say_breakdown,
                     watch)

MODES = ("keep-alive", "close")


def share(a, b):
    return a / b if a is not None and b else None


def cell(value, goal):
    if value is None:
        return "-"
    return f"{value:.2f}" + ("" if value >= goal else " (below)")


def run_columns(bench, cluster):
    """Every target in every column; {(target, mode, connections): figures}."""
    bench.row_header()
    figures = {}
    for connections in bench.connection_counts:
        for mode in MODES:
            key = (mode, connections)
            figures[("nginx", *key)] = nginx_ok(bench, mode, connections)
            figures[("php", *key)] = nginx_php(bench, mode, connections)
            figures[("sqlite", *key)] = sqlite_server(
                bench, "this server, SQLite (FULL)", mode, connections, during=watch(bench))
            figures[("pg", *key)] = pg_server(bench, cluster, mode, connections,
                                              during=watch(bench))
    bench.say("-- where this server's time goes (CPU time a confirmed report, by thread)")
    for (target, mode, connections), run in figures.items():
        if target in ("sqlite", "pg") and run.get("during"):
            name = "SQLite" if target == "sqlite" else "PostgreSQL"
            say_breakdown(bench, f"{name}, {mode}, {connections}", run)
    return figures


def say_ratios(bench, figures, commits):
    """The table of the goals: each column's ceiling and every ratio, against the lower of nginx
    and the ceiling for keep-alive (a new connection a request is bounded by nginx's accepts)."""
    columns = [(mode, c) for c in bench.connection_counts for mode in MODES]
    rps = {key: run["rps"] for key, run in figures.items()}
    header = "".join(f"{mode + ' ' + str(c):>18}" for mode, c in columns)
    bench.say(f"-- requests/s and ratios (goals: keep-alive >= 0.5 x min(nginx, ceiling), new "
              f"connection >= 0.7 x nginx, >= 20 x PHP, PostgreSQL >= 0.5 x SQLite)")
    bench.say(f"{'':<44}{header}")

    def line(label, values):
        bench.say(f"{label:<44}" + "".join(f"{value:>18}" for value in values))

    ceilings = {}
    for mode, c in columns:
        ceilings[mode, c] = c / (commits[c][1] / 1000) if mode == "keep-alive" else None
    bounds = {col: min(rps["nginx", *col], ceilings[col]) if ceilings[col] else rps["nginx", *col]
              for col in columns}
    line("nginx answering OK", [f"{rps['nginx', *col]:.0f}" for col in columns])
    line("durability ceiling (connections / commit)",
         [f"{ceilings[col]:.0f}" if ceilings[col] else "-" for col in columns])
    line("this server, SQLite", [f"{rps['sqlite', *col]:.0f}" for col in columns])
    line("this server, PostgreSQL", [f"{rps['pg', *col]:.0f}" for col in columns])
    line("nginx + php-fpm + PDO SQLite", [f"{rps['php', *col]:.0f}" for col in columns])
    for target, name in (("sqlite", "SQLite"), ("pg", "PostgreSQL")):
        line(f"{name} / min(nginx, ceiling) | / nginx",
             [cell(share(rps[target, *col], bounds[col]), 0.5 if col[0] == "keep-alive" else 0.7)
              for col in columns])
        line(f"{name} / PHP", [cell(share(rps[target, *col], rps["php", *col]), 20)
                               for col in columns])
    line("PostgreSQL / SQLite", [cell(share(rps["pg", *col], rps["sqlite", *col]), 0.5)
                                 for col in columns])


def say_half_peak(bench, cluster, figures, commits):
    """Confirmation latency with the load at half the peak of keep-alive at the first connection
    count: connections that each wait 10 ms after a reply, as many as make half the peak."""
    first = bench.connection_counts[0]
    goal = 3 * commits[first][1] + 1
    bench.say(f"-- latency at half the peak (keep-alive; goal p99 <= 3 x commit latency + 1 ms = "
              f"{goal:.2f} ms)")
    pause = 10
    for target, name, serve in (("sqlite", "SQLite", sqlite_server), ("pg", "PostgreSQL", None)):
        peak = figures[target, "keep-alive", first]["rps"]
        connections = max(1, min(1024, round(peak / 2 * (pause + 0.5) / 1000)))
        if serve is not None:
            run = serve(bench, f"SQLite, paced ({connections} conns)", "keep-alive", connections,
                        delay_ms=pause)
        else:
            run = pg_server(bench, cluster, "keep-alive", connections, delay_ms=pause)
        p99 = run["p99us"] / 1000
        verdict = "met" if p99 <= goal else "NOT met"
        bench.say(f"  {name:<11} {run['rps']:>8.0f} req/s (half the peak: {peak / 2:.0f}), "
                  f"p50 {run['p50us'] / 1000:.2f} ms, p99 {p99:.2f} ms: {verdict}")


def say_profiles(bench, cluster):
    """perf's top functions by thread (keep-alive and a new connection a request), and malloc
    calls a report by thread (keep-alive), at the first connection count, in runs of their own:
    perf's sampling and even more its probe on malloc slow the server (by a third and more at 64
    connections here), so these runs' requests/s say nothing."""
    connections = bench.connection_counts[0]
    bench.say(f"-- profiles at {connections} connections (runs of their own, slowed by perf)")
    for mode in MODES:
        for mallocs in ((False, True) if mode == "keep-alive" else (False,)):
            if mallocs and not bench.malloc_probe:
                continue
            what = "counting mallocs" if mallocs else "perf record"
            runs = (("SQLite", lambda watcher: sqlite_server(
                        bench, f"SQLite, {what}", mode, connections, during=watcher)),
                    ("PostgreSQL", lambda watcher: pg_server(bench, cluster, mode, connections,
                                                              during=watcher)))
            for name, run in runs:
                figures = run(watch(bench, not mallocs, mallocs=mallocs))
                say_breakdown(bench, f"{name}, {mode}, {what}", figures)


def pin_cluster(bench, cluster_folder, cpus):
    """Puts the PostgreSQL cluster's processes (and those it starts later) on CPUS."""
    with open(os.path.join(cluster_folder, "data", "postmaster.pid")) as pidfile:
        postmaster = pidfile.readline().strip()
    children = subprocess.run(["pgrep", "-P", postmaster], capture_output=True,
                              text=True).stdout.split()
    for pid in [postmaster, *children]:
        subprocess.run(["taskset", "-a", "-cp", cpus, pid], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def main():
    with Bench("ingest", __doc__) as bench:
        bench.machine()
        bench.build("uninstall-stats", "wal_per_commit_benchmark")
        cluster_folder = os.path.join(bench.work, "pg")
        cluster = bench.pg_start(cluster_folder)
        commits, _ = measure(bench, os.path.join(bench.work, "durable"), bench.connection_counts)
        profile = perf_works()
        bench.malloc_probe = profile and place_malloc_probe()
        if not profile:
            bench.say("(perf cannot sample here: the breakdown has CPU time by thread only)")
        try:
            run_all(bench, cluster, cluster_folder, commits, profile)
        finally:
            if bench.malloc_probe:
                remove_malloc_probe()


def run_all(bench, cluster, cluster_folder, commits, profile):
    """The unpinned runs, their ratios and the latency at half the peak; then pinned."""
    bench.say("== Ingest: GET /stat/uninstall.php with report URLs, stored before the OK")
    figures = run_columns(bench, cluster)
    say_ratios(bench, figures, commits)
    say_half_peak(bench, cluster, figures, commits)
    if profile:
        say_profiles(bench, cluster)

    bench.pinned(True)
    everything = ",".join(map(str, sorted(os.sched_getaffinity(0))))
    pin_cluster(bench, cluster_folder, str(bench.server_cpu))
    try:
        bench.say(f"== Pinned: every server on processor {bench.server_cpu} (nginx one "
                  f"worker, this server --threads 1, PostgreSQL's processes too), wrk on "
                  f"{bench.load_cpus}")
        figures = run_columns(bench, cluster)
        say_ratios(bench, figures, commits)
    finally:
        bench.pinned(False)
        pin_cluster(bench, cluster_folder, everything)


if __name__ == "__main__":
    main()
