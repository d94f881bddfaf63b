"""What one durable commit costs on the database's own file system, measured in the ingest run:
the log bytes one group commit of SQLite writes (wal_per_commit_benchmark), a write of that many
bytes plus fdatasync, and the smallest SQLite commit under synchronous=FULL. Their medians give
the durability ceiling of a column: connections / commit latency, the most any server could
confirm if every waiting client's report went into the next commit."""

import os
import sqlite3
import statistics
import subprocess
import time


def log_bytes_per_commit(bench, folder, batch_sizes):
    """{batch size: the figures wal_per_commit_benchmark prints for it, with "trees": {table or
    index: pages a commit}}."""
    done = subprocess.run([bench.program("wal_per_commit_benchmark"), folder,
                           *map(str, batch_sizes)], capture_output=True, text=True, timeout=600,
                          check=True)
    sizes, last = {}, None
    for line in done.stdout.splitlines():
        figures = dict(pair.split("=", 1) for pair in line.split())
        if "btree" in figures and last is not None:
            last["trees"][figures["btree"]] = float(figures["pages_per_commit"])
        elif "batch" in figures:
            last = {key: float(value) for key, value in figures.items()}
            last["trees"] = {}
            sizes[int(figures["batch"])] = last
    return sizes


def durable_write_ms(folder, size, count):
    """The median of COUNT writes of SIZE bytes, each followed by fdatasync, into a file that is
    reused as SQLite reuses its log (4 MiB, written round), in milliseconds."""
    path = os.path.join(folder, "durable-write.bin")
    span = 4 * 1024 * 1024
    block = b"\x5a" * size
    times = []
    descriptor = os.open(path, os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        os.write(descriptor, b"\0" * span)
        os.fsync(descriptor)
        offset = 0
        for _ in range(count):
            if offset + size > span:
                offset = 0
            start = time.perf_counter()
            os.pwrite(descriptor, block, offset)
            os.fdatasync(descriptor)
            times.append(time.perf_counter() - start)
            offset += size
    finally:
        os.close(descriptor)
        os.remove(path)
    return statistics.median(times) * 1000


def sqlite_commit_ms(folder, count):
    """The median of COUNT SQLite commits of one changed row (WAL, synchronous=FULL), in
    milliseconds: the least a durable commit of SQLite writes (a commit that changes nothing
    writes nothing, and syncs nothing)."""
    path = os.path.join(folder, "smallest-commit.db")
    connection = sqlite3.connect(path, isolation_level=None)
    try:
        connection.execute("PRAGMA journal_mode=WAL")
        connection.execute("PRAGMA synchronous=FULL")
        connection.execute("CREATE TABLE t (v INTEGER)")
        connection.execute("INSERT INTO t VALUES (0)")
        times = []
        for _ in range(count):
            start = time.perf_counter()
            connection.execute("BEGIN IMMEDIATE")
            connection.execute("UPDATE t SET v = v + 1")
            connection.execute("COMMIT")
            times.append(time.perf_counter() - start)
    finally:
        connection.close()
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(path + suffix):
                os.remove(path + suffix)
    return statistics.median(times) * 1000


def measure(bench, folder, connection_counts):
    """The commit figures for each connection count: {connections: (log bytes a commit, median ms
    of that write plus fdatasync)}, the smallest SQLite FULL commit in ms, printed as they come."""
    count = 100 if bench.quick else 300
    os.makedirs(folder, exist_ok=True)
    sizes = log_bytes_per_commit(bench, folder, [1, *connection_counts])
    smallest = sqlite_commit_ms(folder, count)
    one_page = durable_write_ms(folder, 4096, count)
    bench.say(f"== One durable commit on the database's file system (median of {count})")
    bench.say(f"  4 KiB write + fdatasync                        {one_page:7.3f} ms")
    bench.say(f"  SQLite commit of one changed row, FULL         {smallest:7.3f} ms")
    commits = {}
    for connections in [1, *connection_counts]:
        figures = sizes[connections]
        size = int(figures["wal_bytes_per_commit"])
        latency = durable_write_ms(folder, size, count)
        commits[connections] = (size, latency)
        bench.say(f"  batch of {connections:>4}: {figures['pages_per_commit']:5.1f} pages, "
                  f"{size:>7} log bytes a commit ({figures['wal_bytes_per_report']:>6.0f} a "
                  f"report); write + fdatasync {latency:7.3f} ms")
        trees = sorted(figures["trees"].items(), key=lambda item: -item[1])
        if trees:
            bench.say("    pages a commit by table or index: " +
                      ", ".join(f"{name} {pages:.1f}" for name, pages in trees))
    return commits, smallest
