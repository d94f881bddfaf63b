"""Timing one page of the dashboard, shared by dashboard.py and bounded.py: one connection asking
for it again and again, its latency, requests/s and the size of one reply."""

import os
import subprocess

from harness import output

# Every generated database holds one year, 2026-01-01 to 2026-12-31, so that a fixed custom period
# selects all of it whatever day the benchmark runs.
YEAR = "since=2026-01-01&until=2026-12-31"


def dashboard_token(bench):
    """The dashboard is served only with a token: one for this run, its file and the header that
    sends it with every request."""
    path = os.path.join(bench.work, "dashboard-token")
    subprocess.run([bench.program("uninstall-stats"), "token", "--output", path, "--force"],
                   check=True, stderr=subprocess.DEVNULL, timeout=60)
    with open(path) as token:
        return path, "Authorization: Bearer " + token.readline().strip()


def curl(url, write_out, *options):
    """What curl's --write-out tells of one request (bounded to 60 s)."""
    return output(["curl", "-s", "--max-time", "60", "-o", "/dev/null", "-w", write_out, *options,
                   url])


def timed(bench, port, path, seconds, headers=()):
    """The figures of one wrk connection on PATH for SECONDS and the bytes of one reply."""
    url = f"http://127.0.0.1:{port}{path}"
    figures = bench.wrk(url, "report.lua", 1, seconds, "10s", threads=1, headers=headers)
    options = [option for header in headers for option in ("-H", header)]
    figures["bytes"] = int(curl(url, "%{size_download}", *options))
    return figures


def timed_header(bench, label):
    bench.say(f"  {label:<52} {'p50 ms':>9} {'p99 ms':>9} {'req/s':>9} {'bytes':>10}")


def timed_row(bench, label, figures):
    f = figures
    bench.say(f"  {label:<52} {f['p50us'] / 1000:>9.2f} {f['p99us'] / 1000:>9.2f} "
              f"{f['rps']:>9.1f} {f['bytes']:>10}  non-2xx {f['non2xx']}")


def generate(bench, database, reports, *options, stdout=subprocess.DEVNULL):
    """REPORTS generated reports of 3 products over 365 days into DATABASE (bounded to an hour)."""
    subprocess.run([bench.program("uninstall-stats"), "generate", "--database", database,
                    "--reports", str(reports), "--products", "3", "--days", "365", *options],
                   check=True, stdout=stdout, timeout=3600)
