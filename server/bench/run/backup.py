#!/usr/bin/env python3
"""Which way of copying a live SQLite database is kinder to ingest: `uninstall-stats backup` by the
online backup API in steps (several step sizes and pauses) and by VACUUM INTO, each run while a
keep-alive load sends reports to a real server on loopback. For each: the copy's time, and the
reports/s and p50/p99 latency of the requests sent during the copy against those of the seconds
before it.

    backup.py UNINSTALL_STATS_BINARY [REPORTS]   (REPORTS in the database first; default 1,000,000)

Standard library only; all traffic goes to 127.0.0.1 and every loop is bounded in time.
"""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

THREADS = 16
BASELINE_S = 4.0
AFTER_S = 1.0
METHODS = [
    ("steps, 256 pages", ["--method", "steps", "--pages-per-step", "256"]),
    ("steps, 256 pages, 1 ms pause", ["--method", "steps", "--pages-per-step", "256",
                                      "--pause-ms", "1"]),
    ("steps, 4096 pages", ["--method", "steps", "--pages-per-step", "4096"]),
    ("one step (all pages)", ["--method", "steps", "--pages-per-step", "1073741824"]),
    ("VACUUM INTO", ["--method", "vacuum"]),
]


class Load:
    """THREADS clients on kept-alive connections; each request's send time and latency."""

    def __init__(self, port):
        self.port = port
        self.stop = threading.Event()
        self.samples = []  # (sent, seconds, ok)
        self.lock = threading.Lock()
        self.threads = [threading.Thread(target=self.run, args=(n,)) for n in range(THREADS)]
        for thread in self.threads:
            thread.start()

    def run(self, n):
        mine = []
        count = 0
        connection = None
        deadline = time.monotonic() + 600
        while not self.stop.is_set() and time.monotonic() < deadline:
            if connection is None:
                connection = socket.create_connection(("127.0.0.1", self.port), timeout=10)
            count += 1
            request = (f"GET /stat/uninstall.php?prj=Bench{n}x{count}&reason=Too+expensive"
                       f"&os=Windows+XP HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").encode()
            sent = time.monotonic()
            try:
                connection.sendall(request)
                reply = b""
                while b"\r\n\r\n" not in reply:
                    chunk = connection.recv(4096)
                    if not chunk:
                        raise OSError("closed")
                    reply += chunk
                head, _, body = reply.partition(b"\r\n\r\n")
                length = int(re.search(rb"(?i)content-length: *(\d+)", head).group(1))
                while len(body) < length:
                    chunk = connection.recv(4096)
                    if not chunk:
                        raise OSError("closed")
                    body += chunk
                mine.append((sent, time.monotonic() - sent, head.startswith(b"HTTP/1.1 200")))
            except OSError:
                connection.close()
                connection = None
        if connection:
            connection.close()
        with self.lock:
            self.samples.extend(mine)

    def finish(self):
        self.stop.set()
        for thread in self.threads:
            thread.join(30)
        return self.samples


def figures(samples, start, end):
    window = sorted(latency for sent, latency, ok in samples if start <= sent < end and ok)
    if not window:
        return 0.0, 0.0, 0.0
    p = lambda q: window[min(len(window) - 1, int(q * len(window)))] * 1000
    return len(window) / (end - start), p(0.5), p(0.99)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = sys.argv[1]
    reports = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    work = tempfile.mkdtemp(prefix="backup-bench-")
    try:
        database = f"sqlite:{work}/reports.db"
        subprocess.run([binary, "generate", "--database", database, "--reports", str(reports)],
                       check=True, stderr=subprocess.DEVNULL, timeout=1800)
        size = os.path.getsize(f"{work}/reports.db")
        print(f"database of {reports} reports, {size / 1e6:.0f} MB; {THREADS} clients, "
              f"{os.cpu_count()} CPUs")
        print(f"{'method':<30} {'copy s':>7} {'rps before':>11} {'rps during':>11} "
              f"{'p50 ms b/d':>12} {'p99 ms b/d':>13}")
        for name, flags in METHODS:
            server = subprocess.Popen([binary, "serve", "--listen", "127.0.0.1:0", "--database",
                                       database], stderr=subprocess.PIPE, text=True)
            port = None
            deadline = time.monotonic() + 30
            while port is None and time.monotonic() < deadline:
                line = server.stderr.readline()
                found = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
                if found:
                    port = int(found.group(1))
            threading.Thread(target=lambda: server.stderr.read(), daemon=True).start()
            if port is None:
                sys.exit("the server did not start")
            load = Load(port)
            time.sleep(BASELINE_S)
            output = f"{work}/copy.db"
            started = time.monotonic()
            subprocess.run([binary, "backup", "--database", database, "--output", output,
                            "--force", *flags], check=True, stderr=subprocess.DEVNULL,
                           timeout=600)
            ended = time.monotonic()
            time.sleep(AFTER_S)
            samples = load.finish()
            server.terminate()
            server.wait(30)
            before = figures(samples, started - BASELINE_S + 1, started)
            during = figures(samples, started, ended)
            print(f"{name:<30} {ended - started:>7.2f} {before[0]:>11.0f} {during[0]:>11.0f} "
                  f"{before[1]:>5.1f}/{during[1]:<6.1f} {before[2]:>6.1f}/{during[2]:<6.1f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
