"""Where this server's time goes during an ingest run, by thread: CPU time from
/proc/PID/task/*/stat (the writer, the completion thread and the checkpointer name themselves;
every other thread, the io threads among them, keeps the program's name), and where perf can
sample, the functions each thread spends it in and its calls of malloc (a probe on libc's malloc,
placed for the run and removed after it). Divided by the reports the run confirmed in the same
window, per report."""

import os
import shutil
import subprocess
import time

NAMES = {"stats-writer": "writer", "stats-commit": "completion", "stats-checkpt": "checkpoint"}
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """{thread group: CPU seconds (user + system) so far} of PID's threads."""
    groups = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/stat") as stat:
                text = stat.read()
        except FileNotFoundError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        group = NAMES.get(name, "io and others")
        groups[group] = groups.get(group, 0.0) + (int(fields[11]) + int(fields[12])) / TICK
    return groups


MALLOC_PROBE = "probe_libc:malloc"


def libc():
    for path in ("/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib/x86_64-linux-gnu/libc.so.6"):
        if os.path.exists(path):
            return path
    return None


def place_malloc_probe():
    """A probe on libc's malloc; True when this run placed it (and so removes it)."""
    if libc() is None:
        return False
    listed = subprocess.run(["perf", "probe", "-l"], capture_output=True, text=True, timeout=60)
    if MALLOC_PROBE in listed.stdout:
        return False
    done = subprocess.run(["perf", "probe", "-q", "-x", libc(), "-a", "malloc"],
                          capture_output=True, timeout=120)
    return done.returncode == 0


def remove_malloc_probe():
    subprocess.run(["perf", "probe", "-q", "-d", MALLOC_PROBE], capture_output=True, timeout=60)


def malloc_counts(path):
    """{thread group: calls} from `perf stat --per-thread -x,` output."""
    groups = {}
    try:
        with open(path) as lines:
            for line in lines:
                fields = line.strip().split(",")
                if len(fields) < 3 or not fields[1].strip().isdigit():
                    continue
                name = fields[0].strip().rsplit("-", 1)[0]
                group = NAMES.get(name, "io and others")
                groups[group] = groups.get(group, 0) + int(fields[1])
    except FileNotFoundError:
        pass
    return groups


def perf_works():
    if shutil.which("perf") is None:
        return False
    done = subprocess.run(["perf", "stat", "-e", "task-clock", "true"], capture_output=True,
                          timeout=30)
    return done.returncode == 0


def watch(bench, profile=False, mallocs=False):
    """A `during` for Bench.load: after a second of warm-up, the CPU time of each thread group
    over the next seconds of the run (and, with PROFILE, a perf record of them; with MALLOCS,
    perf's count of malloc calls, which slows every call and so the run: its requests/s are not
    the server's), as {"seconds": window, "cpu": {group: s}, "perf": path or None,
    "mallocs": {group: calls} or None}."""

    def during(pid, seconds):
        window = max(1, seconds - 2)
        time.sleep(1)
        before = cpu_seconds(pid)
        recorders, data, counted = [], None, None
        if profile:
            data = os.path.join(bench.work, f"perf-{pid}.data")
            recorders.append(subprocess.Popen(
                ["perf", "record", "-q", "-e", "cpu-clock", "-F", "1000", "-p", str(pid), "-o",
                 data, "--", "sleep", str(window)],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        if mallocs:
            counted = os.path.join(bench.work, f"mallocs-{pid}.txt")
            recorders.append(subprocess.Popen(
                ["perf", "stat", "-e", MALLOC_PROBE, "--per-thread", "-x,", "-o", counted,
                 "-p", str(pid), "--", "sleep", str(window)],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        start = time.monotonic()
        time.sleep(window)
        after = cpu_seconds(pid)
        took = time.monotonic() - start
        for recorder in recorders:
            try:
                recorder.wait(timeout=30)
            except subprocess.TimeoutExpired:
                recorder.kill()
                recorder.wait()
        return {"seconds": took, "perf": data,
                "mallocs": malloc_counts(counted) if counted else None,
                "cpu": {group: after.get(group, 0.0) - before.get(group, 0.0) for group in after}}

    return during


def say_breakdown(bench, label, figures):
    """CPU microseconds per confirmed report by thread group, and perf's top functions."""
    seen = figures["during"]
    reports = figures["rps"] * seen["seconds"]
    if reports <= 0:
        return
    cells = ", ".join(f"{group} {seconds * 1e6 / reports:.1f}"
                      for group, seconds in sorted(seen["cpu"].items()))
    total = sum(seen["cpu"].values()) * 1e6 / reports
    bench.say(f"  {label}: CPU us a report by thread: {cells}; all {total:.1f} "
              f"({sum(seen['cpu'].values()) / seen['seconds']:.2f} processors busy)")
    if seen.get("mallocs"):
        cells = ", ".join(f"{group} {count / reports:.1f}"
                          for group, count in sorted(seen["mallocs"].items()))
        bench.say(f"  {label}: malloc calls a report by thread: {cells}")
    if seen["perf"] and os.path.exists(seen["perf"]):
        done = subprocess.run(["perf", "report", "-i", seen["perf"], "--stdio", "--sort",
                               "comm,dso,sym", "--percent-limit", "1.5"], capture_output=True,
                              text=True, timeout=120)
        rows = [line for line in done.stdout.splitlines()
                if line.strip() and not line.startswith("#")]
        bench.say(f"  perf (cpu-clock samples, share of the server's time, >= 1.5 %):")
        for line in rows[:40]:
            bench.say("    " + " ".join(line.split()))
        if not rows:
            # Seen once in a full run and not reproduced by hand: say what perf said.
            said = (done.stderr.strip().splitlines() or ["nothing"])[-1]
            bench.say(f"    (none: perf report exited {done.returncode}, {said}; "
                      f"{os.path.getsize(seen['perf'])} bytes of samples)")
