#!/usr/bin/env python3
"""The server's log as systemd's journal reads it, from the whole process:

    journal_log_test.py UNINSTALL_STATS_BINARY [unittest arguments]

systemd gives a service JOURNAL_STREAM=DEVICE:INODE of the stream it connected to the journal;
with that naming its standard error, `uninstall-stats serve` writes each event as "<N>text", N
being the event's syslog priority, without a time (the journal stamps each line), so that
`journalctl -p err` finds the errors. Without the variable, or with one naming another stream (a
child sent elsewhere inherits it), each line begins with its UTC time, as on a terminal. The
standard error here is a pipe of the test's own, so that the variable can name it; every wait is
bounded, the server listens on loopback only.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

WAIT = 30.0  # seconds: a process start, a stop
BINARY = None
TIMESTAMPED = r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ "

# (name, what JOURNAL_STREAM names, the pattern of every line)
STYLES = [
    ("JOURNAL_STREAM names standard error", "standard error", r"<[3-6]>(?!\d{4}-)"),
    ("JOURNAL_STREAM names another stream", "another stream", TIMESTAMPED),
    ("no JOURNAL_STREAM", None, TIMESTAMPED),
]


class ServeWithOwnStandardError:
    """uninstall-stats serve ARGS with standard error a pipe whose lines are kept, and
    JOURNAL_STREAM naming that pipe, another one, or unset."""

    def __init__(self, args, journal_stream):
        read_end, write_end = os.pipe()
        other_read, other_write = os.pipe()
        named = {"standard error": write_end, "another stream": other_write}.get(journal_stream)
        environment = {key: value for key, value in os.environ.items()
                       if key != "JOURNAL_STREAM"}
        if named is not None:
            identity = os.fstat(named)
            environment["JOURNAL_STREAM"] = f"{identity.st_dev}:{identity.st_ino}"
        try:
            self.process = subprocess.Popen([BINARY, "serve", *args], stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=write_end,
                                            env=environment)
        finally:
            for end in (write_end, other_read, other_write):
                os.close(end)
        self.lines = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, args=(read_end,), daemon=True)
        self.reader.start()

    def _read(self, read_end):
        with os.fdopen(read_end, encoding="utf-8", errors="replace") as stream:
            for line in stream:
                with self.changed:
                    self.lines.append(line.rstrip("\n"))
                    self.changed.notify_all()

    def wait_for_line(self, pattern):
        deadline = time.monotonic() + WAIT
        with self.changed:
            while not any(re.search(pattern, line) for line in self.lines):
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    raise AssertionError(f"no line matching {pattern!r} within {WAIT:.0f} s:\n"
                                         + "\n".join(self.lines))
                self.changed.wait(min(left, 0.1))

    def finish(self, stop):
        """Stops the process (SIGTERM) when `stop`, waits for its end (bounded) and for the end
        of its standard error; returns the exit code."""
        if stop and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=WAIT)
            raise AssertionError(f"uninstall-stats did not end within {WAIT:.0f} s")
        finally:
            self.reader.join(WAIT)
        return self.process.returncode


class JournalLogTest(unittest.TestCase):
    def test_serve_logs_its_start_and_stop_at_info(self):
        for name, journal_stream, every_line in STYLES:
            with self.subTest(name), tempfile.TemporaryDirectory() as directory:
                server = ServeWithOwnStandardError(
                    ["--listen", "127.0.0.1:0", "--database", f"sqlite:{directory}/reports.db"],
                    journal_stream)
                try:
                    server.wait_for_line(r"listening on 127\.0\.0\.1:\d+")
                finally:
                    code = server.finish(stop=True)
                log = "\n".join(server.lines)
                self.assertEqual(code, 0, log)
                for line in server.lines:
                    self.assertRegex(line, "^" + every_line)
                prefix = "<6>" if journal_stream == "standard error" else TIMESTAMPED
                for event in ("listening on ", "stopping on SIGTERM", "stopped"):
                    self.assertTrue(any(re.match(prefix + event, line) for line in server.lines),
                                    f"no {prefix}{event}... line in:\n{log}")

    def test_a_failure_to_start_is_an_error(self):
        # (failure, serve's arguments after --listen, the exit code); {d} is a fresh folder.
        failures = [
            ("a database that cannot be opened",
             ["--database", "sqlite:{d}/no such directory/reports.db"], 1),
            ("a flag serve does not know", ["--database", "sqlite:{d}/r.db", "--no-such-flag"],
             109),
            ("a value out of its range", ["--database", "sqlite:{d}/r.db", "--max-batch", "0"],
             105),
        ]
        for failure, args, expected in failures:
            for name, journal_stream, every_line in STYLES:
                with self.subTest(failure=failure, style=name), \
                        tempfile.TemporaryDirectory() as directory:
                    server = ServeWithOwnStandardError(
                        ["--listen", "127.0.0.1:0", *(a.format(d=directory) for a in args)],
                        journal_stream)
                    code = server.finish(stop=False)
                    log = "\n".join(server.lines)
                    self.assertEqual(code, expected, log)
                    self.assertTrue(server.lines, "nothing logged")
                    for line in server.lines:
                        self.assertRegex(line, "^" + every_line)
                    if journal_stream == "standard error":
                        self.assertRegex(server.lines[-1], "^<3>", "the failure is not an error")

if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
