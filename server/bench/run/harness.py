"""What every benchmark of scripts/bench-server shares: its command line, the private servers it
starts and stops, ports, wrk runs and their figures, the rows they print and the results file.

Every load goes to 127.0.0.1 only and is bounded in time (wrk's -d, a timeout on every other
program); every server started is private (a temporary folder, its own port) and stopped at the
end, also when the benchmark fails or is interrupted."""

import argparse
import datetime
import os
import platform
import shutil
import signal
import socket
import string
import subprocess
import sys
import tempfile
import time

BENCH_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(os.path.dirname(BENCH_DIR))
PG_CLUSTER = os.path.join(ROOT, "server", "scripts", "pg-cluster")
WRK_THREADS = 4
SERVER_THREADS = 8


def parse_report(text):
    """The figures that report.lua prints in wrk's `done`, one "key=value" line each."""
    figures = {}
    for line in text.splitlines():
        key, sep, value = line.partition("=")
        if sep and key.isidentifier() and " " not in value:
            figures[key] = float(value) if "." in value else int(value)
    missing = {"requests", "non2xx", "seconds", "p50us", "p99us"} - figures.keys()
    if missing:
        raise RuntimeError(f"wrk printed no {', '.join(sorted(missing))}:\n{text}")
    figures["ok"] = figures["requests"] - figures["non2xx"]
    figures["rps"] = figures["requests"] / figures["seconds"] if figures["seconds"] > 0 else 0.0
    return figures


def fill(template, **values):
    """The text of a template under server/bench/conf with its placeholders filled in."""
    with open(os.path.join(BENCH_DIR, "conf", template)) as source:
        return string.Template(source.read()).substitute(values)


class Bench:
    """One benchmark's run: its options, temporary folder, servers, ports and results file."""

    def __init__(self, section, description):
        parser = argparse.ArgumentParser(description=description)
        parser.add_argument("--tree", required=True, help="the Release build tree with bin/")
        parser.add_argument("--quick", action="store_true", help="shorter runs, smaller data")
        parser.add_argument("--duration", type=int, default=10, help="seconds of one wrk run")
        args = parser.parse_args()
        self.quick = args.quick
        self.duration = 3 if args.quick else args.duration
        self.connection_counts = [64] if args.quick else [64, 256]
        self.tree = args.tree
        self.bin = os.path.join(args.tree, "bin")
        self.data = os.path.join(args.tree, "data")
        self.work = tempfile.mkdtemp(prefix="bench-server.", dir="/tmp")
        os.chmod(self.work, 0o755)
        self.started = []
        self.clusters = set()
        # While set (pinned mode): the processor that every server started runs on, and the
        # processors left to wrk (see pinned()).
        self.server_cpu = None
        self.load_cpus = None
        # Whether a perf probe on malloc counts allocations (threads.py).
        self.malloc_probe = False
        # A new port for every server started, so that no run waits for the sockets that the one
        # before left closing; the first comes from this process's id, so that a run right after
        # another does not either. All below the ephemeral range (32768 and up), so wrk's own
        # sockets never take one.
        self.port = 20000 + (os.getpid() % 100) * 100
        results = os.path.join(args.tree, "results")
        os.makedirs(results, exist_ok=True)
        stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%d-%H%M")
        self.results = open(os.path.join(results, f"{stamp}-{section}.txt"), "w")
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    def __enter__(self):
        return self

    def __exit__(self, *_):
        for process in self.started:
            if process.poll() is None:
                process.kill()
        for process in self.started:
            process.wait()
        for cluster in self.clusters:
            subprocess.run([PG_CLUSTER, "stop", cluster], capture_output=True)
        shutil.rmtree(self.work, ignore_errors=True)
        self.results.close()

    def say(self, text, stream=sys.stdout):
        """A line of figures, to the stream and to the results file."""
        print(text, file=stream, flush=True)
        self.results.write(text + "\n")
        self.results.flush()

    def machine(self):
        with open("/proc/cpuinfo") as cpuinfo:
            model = next((line.split(":", 1)[1].strip() for line in cpuinfo
                          if line.startswith("model name")), "")
        with open("/proc/loadavg") as loadavg:
            load = " ".join(loadavg.read().split()[:3])
        now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
        self.say(f"date {now}; {os.cpu_count()} processors; {platform.release()}; {model}")
        self.say(f"wrk {WRK_THREADS} threads, {self.duration} s a run, timeout 5 s; servers with "
                 f"{SERVER_THREADS} threads; load average before: {load}")

    def build(self, *targets):
        subprocess.run(["cmake", "--build", self.tree, "-j", str(min(os.cpu_count(), 8)),
                        "--target", *targets], check=True, stdout=subprocess.DEVNULL)

    def program(self, name):
        return os.path.join(self.bin, name)

    def next_port(self):
        """A port nothing listens on; exits when the next one is taken, so that a run never
        measures a stranger's server."""
        self.port += 1
        if listening(self.port):
            sys.exit(f"bench-server: 127.0.0.1:{self.port} is already taken; "
                     "stop what listens there")
        return self.port

    def pinned(self, on):
        """Pinned mode on or off: every server started after it runs on one processor (the last
        one this process may use), wrk on the others, as on a one-processor host."""
        if not on:
            self.server_cpu = self.load_cpus = None
            return
        cpus = sorted(os.sched_getaffinity(0))
        if len(cpus) < 2:
            sys.exit("bench-server: pinned mode needs two processors, one for the server")
        self.server_cpu = cpus[-1]
        self.load_cpus = ",".join(map(str, cpus[:-1]))

    @property
    def threads(self):
        """Threads of every server (nginx's workers, this server's --threads): one when pinned."""
        return 1 if self.server_cpu is not None else SERVER_THREADS

    def start(self, name, *argv):
        """A server in the background, its output in the temporary folder."""
        if self.server_cpu is not None:
            argv = ("taskset", "-c", str(self.server_cpu), *argv)
        with open(os.path.join(self.work, f"{name}.log"), "w") as log:
            process = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT)
        self.started.append(process)
        return process

    def serve(self, port, database, *options, threads=0, name="server"):
        """uninstall-stats serve on 127.0.0.1:PORT, once it listens; THREADS None for the
        server's default, 0 for the bench's (self.threads)."""
        if threads == 0:
            threads = self.threads
        if threads is not None:
            options = ("--threads", str(threads), *options)
        process = self.start(name, self.program("uninstall-stats"), "serve", "--listen",
                             f"127.0.0.1:{port}", "--database", database, *options)
        wait_port(port)
        return process

    def wrk(self, url, script, connections, seconds, timeout, threads=WRK_THREADS, headers=(),
            env=None, during=None):
        """One bounded wrk run; the figures that report.lua prints. DURING, when given, is called
        once wrk has started, with the run's length, and its result is kept as "during"."""
        argv = ["wrk", "-t", str(threads), "-c", str(connections), "-d", f"{seconds}s",
                "--timeout", timeout]
        if self.load_cpus is not None:
            argv = ["taskset", "-c", self.load_cpus, *argv]
        for header in headers:
            argv += ["-H", header]
        argv += ["-s", os.path.join(BENCH_DIR, script), url]
        process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, env=None if env is None else {**os.environ, **env})
        try:
            seen = during(seconds) if during is not None else None
            stdout, stderr = process.communicate(timeout=seconds + 60)
        except BaseException:
            process.kill()
            process.wait()
            raise
        if process.returncode != 0:
            raise RuntimeError(f"wrk failed ({process.returncode}): {stderr}")
        figures = parse_report(stdout)
        figures["during"] = seen
        return figures

    def load(self, port, mode, connections, during=None, delay_ms=None):
        """The report URLs for the run's length. Mode keep-alive reuses connections; close sends
        "Connection: close", so the server closes after each reply and wrk opens a new connection
        for every request. With DELAY_MS each connection waits that long after each reply
        (paced.lua): a load below the peak."""
        headers = ["Connection: close"] if mode == "close" else []
        script, env = "ingest.lua", None
        if delay_ms is not None:
            script, env = "paced.lua", {"STATS_BENCH_DELAY_MS": str(delay_ms)}
        return self.wrk(f"http://127.0.0.1:{port}/", script, connections, self.duration, "5s",
                        headers=headers, env=env, during=during)

    def row_header(self):
        self.say(f"{'target':<30} {'connection':<10} {'conns':>5} {'req/s':>10} {'p50 ms':>9} "
                 f"{'p99 ms':>9} {'peak MB':>8}  errors")

    def row(self, label, mode, connections, figures, peak):
        f = figures
        self.say(f"{label:<30} {mode:<10} {connections:>5} {f['rps']:>10.0f} "
                 f"{f['p50us'] / 1000:>9.2f} {f['p99us'] / 1000:>9.2f} {peak / 1024:>8.1f}  "
                 f"non-2xx {f['non2xx']}; connect {f['connect']}, read {f['read']}, "
                 f"write {f['write']}, timeout {f['timeout']}")

    def pg_start(self, folder):
        """A private PostgreSQL cluster in FOLDER (stopped at the end); its URI. A cluster left
        running there by an interrupted run listens on another port: it is stopped first."""
        port = self.next_port()
        subprocess.run([PG_CLUSTER, "stop", folder], check=True, stdout=subprocess.DEVNULL)
        self.clusters.add(folder)
        subprocess.run([PG_CLUSTER, "start", folder, str(port)], check=True,
                       stdout=subprocess.DEVNULL)
        return output([PG_CLUSTER, "uri", folder, str(port)])

    def pg_stop(self, folder):
        subprocess.run([PG_CLUSTER, "stop", folder], check=True, stdout=subprocess.DEVNULL)
        self.clusters.discard(folder)


def listening(port):
    with socket.socket() as probe:
        probe.settimeout(1)
        return probe.connect_ex(("127.0.0.1", port)) == 0


def wait_port(port):
    """Until something listens on 127.0.0.1:PORT, at most 10 s."""
    for _ in range(100):
        if listening(port):
            return
        time.sleep(0.1)
    raise RuntimeError(f"bench-server: nothing listens on 127.0.0.1:{port} after 10 s")


def stop(process):
    """SIGTERM, then a bounded wait of 20 s before SIGKILL."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def peak_kib(pid):
    """The RSS high-water mark (VmHWM) of PID and its children (nginx and php-fpm workers)."""
    children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout
    total = 0
    for each in [pid, *map(int, children.split())]:
        total += status_kib(each, "VmHWM")
    return total


def status_kib(pid, field):
    """A memory figure of /proc/PID/status in KiB; 0 for a process gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except FileNotFoundError:
        pass
    return 0


def output(argv, **options):
    """What a command prints, without the final newline; bounded to 10 minutes."""
    options.setdefault("stderr", subprocess.PIPE)
    done = subprocess.run(argv, stdout=subprocess.PIPE, text=True, timeout=600, **options)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(argv[:2])} failed ({done.returncode}): {done.stderr}")
    return done.stdout.strip()


def sql(database, query):
    """One query's result through sqlite3 or psql, by the form of DATABASE (sqlite:FILE or a
    PostgreSQL URI)."""
    if database.startswith("sqlite:"):
        return output(["sqlite3", database[len("sqlite:"):], query])
    return output(["psql", database, "-tAc", query])
