#!/usr/bin/env python3
"""The Debian package of the server, built by scripts/build-server-package and installed for real
on this machine with dpkg, as a maker installs it:

    package_test.py PACKAGE_DIRECTORY [unittest arguments]

It builds the package into PACKAGE_DIRECTORY, installs it (dpkg -i), checks what it put where,
runs the installed /usr/bin/uninstall-stats serve with the installed unit's own command line on a
loopback port (systemd is not asked to start it: where it runs as PID 1 the service is stopped
first, so that one server owns the database), sends a report and sees it stored, removes the
package (dpkg -r: the database and the token stay) and purges it (dpkg --purge: nothing of the
package is left, the database and the token neither).

It needs root, and runs only where the package, its state directory and its token directory are
not there yet: a maker's own installation is never touched (the test is skipped and says why).
Whatever happens, it purges what it installed and deletes the directories it made. Runs of it on
one machine (other checkouts' test runs too) take turns through a lock file; every wait is
bounded.
"""

import fcntl
import http.client
import os
import pathlib
import re
import shlex
import shutil
import signal
import sqlite3
import subprocess
import sys
import threading
import time
import unittest

REPO = pathlib.Path(__file__).resolve().parents[3]
PACKAGE = "uninstall-stats"
BINARY = pathlib.Path("/usr/bin/uninstall-stats")
STATE = pathlib.Path("/var/lib/uninstall-stats")
PRIVATE_STATE = pathlib.Path("/var/lib/private/uninstall-stats")
CONFIG = pathlib.Path("/etc/uninstall-stats")
TOKEN = CONFIG / "dashboard-token"
DATABASE = STATE / "reports.db"
LOCK = pathlib.Path("/run/lock/uninstall-stats-package-test.lock")
LOCK_WAIT = 300.0  # seconds: another run's installing, serving, removing and purging
BUILD_WAIT = 1200.0  # seconds: a first build of the whole server with Debian's flags
WAIT = 30.0  # seconds: a process start, one exchange
DPKG_WAIT = 300.0  # seconds: a dpkg step, waiting for another apt or dpkg to release its lock
REPORT = "/stat/uninstall.php?prj=Velmora_Studio&reason=Too%20expensive&os=Windows%20XP"
PACKAGE_DIRECTORY = None


def run(command, timeout=WAIT, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout, **kwargs)


def dpkg(*args):
    """dpkg ARGS; while another apt or dpkg holds dpkg's lock (another run's installation of
    packages), it waits and tries again, within DPKG_WAIT."""
    deadline = time.monotonic() + DPKG_WAIT
    while True:
        result = run(["dpkg", *args], timeout=DPKG_WAIT)
        locked = result.returncode != 0 and "lock" in result.stderr
        if not locked or time.monotonic() > deadline:
            return result
        time.sleep(2)


def package_status():
    """dpkg's status of the package: "install ok installed", "deinstall ok config-files", or ""
    when dpkg knows nothing of it."""
    result = run(["dpkg-query", "-W", "-f=${Status}", PACKAGE])
    return result.stdout.strip() if result.returncode == 0 else ""


def left_over(paths):
    return [str(path) for path in paths if os.path.lexists(path)]


def systemd_runs():
    return pathlib.Path("/run/systemd/system").is_dir()


class InstalledServer:
    """/usr/bin/uninstall-stats serve as the installed unit's ExecStart= has it, with only the
    listen address (127.0.0.1, a port of its choosing) and the credential's path (the token file
    itself, since no systemd hands it over) changed."""

    def __init__(self, unit_text):
        lines = [line for line in unit_text.splitlines() if line.startswith("ExecStart=")]
        if len(lines) != 1:
            raise AssertionError(f"the installed unit has {len(lines)} ExecStart= lines, not 1")
        words = shlex.split(lines[0][len("ExecStart="):])
        if words[:2] != [str(BINARY), "serve"]:
            raise AssertionError(f"the installed unit does not run {BINARY} serve: {lines[0]}")
        listen = words.index("--listen")
        words[listen + 1] = "127.0.0.1:0"
        words = [word.replace("${CREDENTIALS_DIRECTORY}/dashboard-token", str(TOKEN))
                 for word in words]
        self.command = words
        self.log = []
        self.port = None
        self.process = subprocess.Popen(words, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True)
        listening = threading.Event()

        def read_log():
            for line in self.process.stderr:
                self.log.append(line.rstrip("\n"))
                found = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
                if found and self.port is None:
                    self.port = int(found.group(1))
                    listening.set()
            listening.set()

        self.reader = threading.Thread(target=read_log, daemon=True)
        self.reader.start()
        if not listening.wait(WAIT) or self.port is None:
            code = self.stop()
            raise AssertionError(f"{' '.join(words)} did not listen within {WAIT:.0f} s "
                                 f"(exit code {code}):\n" + "\n".join(self.log))

    def get(self, target):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=WAIT)
        try:
            connection.request("GET", target)
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def stop(self):
        """SIGTERM and a bounded wait (then SIGKILL); returns the exit code."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=WAIT)
        self.reader.join(WAIT)
        self.process.stderr.close()
        return self.process.returncode


def stored_reports():
    with sqlite3.connect(f"file:{DATABASE}?mode=ro", uri=True, timeout=WAIT) as database:
        return database.execute(
            "SELECT product, CAST(reason_raw AS TEXT), os FROM reports ORDER BY id").fetchall()


class PackageTest(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("dpkg -i needs root")
        for tool in ("dpkg", "dpkg-query"):
            if shutil.which(tool) is None:
                self.skipTest(f"no {tool} on this machine")
        # Built before the lock is taken: building changes nothing outside the test tree.
        self.deb = self.build()
        self.lock = open(LOCK, "w")
        self.addCleanup(self.lock.close)
        deadline = time.monotonic() + LOCK_WAIT
        while True:
            try:
                fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    self.fail(f"another run held {LOCK} for more than {LOCK_WAIT:.0f} s")
                time.sleep(1)
        if package_status():
            self.skipTest(f"{PACKAGE} is installed here ({package_status()}): the test would "
                          "remove it and purge its database")
        found = left_over([STATE, PRIVATE_STATE, CONFIG])
        if found:
            self.skipTest(f"{', '.join(found)} exist here: the test would purge them")
        self.addCleanup(self.clean_up)
        self.server = None

    def clean_up(self):
        """Whatever the test reached: the server stopped, the package purged, the directories
        that only the test can have made (none was there before it) deleted."""
        if self.server is not None:
            self.server.stop()
        if package_status():
            dpkg("--purge", PACKAGE)
        for path in (STATE, PRIVATE_STATE, CONFIG):
            if path.is_symlink() or path.is_file():
                path.unlink()
            elif path.exists():
                shutil.rmtree(path)

    def build(self):
        result = run([str(REPO / "scripts" / "build-server-package"), "--output-dir",
                      str(PACKAGE_DIRECTORY)], timeout=BUILD_WAIT)
        self.assertEqual(result.returncode, 0, result.stdout[-4000:] + result.stderr[-4000:])
        deb = pathlib.Path(result.stdout.strip().splitlines()[-1])
        self.assertTrue(deb.is_file(), f"build-server-package named no package: {deb}")
        print(result.stdout[result.stdout.find("lintian:"):], file=sys.stderr)
        return deb

    def test_install_serve_remove_purge(self):
        installed = dpkg("-i", str(self.deb))
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        self.assertEqual(package_status(), "install ok installed")
        files = [pathlib.Path(line) for line in run(["dpkg", "-L", PACKAGE]).stdout.splitlines()
                 if line.startswith("/")]
        self.assertIn(BINARY, files)
        unit = next((path for path in files if path.name == "uninstall-stats.service"), None)
        self.assertIsNotNone(unit, "the package holds no uninstall-stats.service")
        self.assertRegex(str(unit), r"^(/usr)?/lib/systemd/system/")
        examples = pathlib.Path("/usr/share/doc/uninstall-stats/examples")
        for example in ("Caddyfile", "nginx-uninstall-stats.conf"):
            with self.subTest(example=example):
                self.assertTrue(any(path.parent == examples and path.name.startswith(example)
                                    for path in files), f"no {example} in {examples}")
        help_text = run([str(BINARY), "--help"]).stdout
        commands = re.findall(r"(?m)^  ([a-z][a-z-]*)  ", help_text.split("Subcommands:")[1])
        self.assertIn("serve", commands)
        for page in ["uninstall-stats"] + [f"uninstall-stats-{name}" for name in commands]:
            with self.subTest(page=page):
                path = pathlib.Path(f"/usr/share/man/man1/{page}.1.gz")
                self.assertIn(path, files, f"no man page {page}(1)")

        version = run([str(BINARY), "--version"])
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertRegex(version.stdout, r"^uninstall-stats \d+\.\d+\.\d+ \(schema version \d+\)")

        self.assertEqual(TOKEN.stat().st_mode & 0o777, 0o600, "the token is not root's alone")
        self.assertEqual(TOKEN.stat().st_uid, 0)
        self.assertGreaterEqual(len(TOKEN.read_text().strip()), 32)
        self.assertIn(str(TOKEN), installed.stdout, "dpkg -i did not say where the token is")

        if shutil.which("systemd-analyze") is None:
            print("no systemd-analyze here: the installed unit is not verified", file=sys.stderr)
        else:
            verified = run(["systemd-analyze", "verify", str(unit)])
            self.assertEqual(
                (verified.returncode, verified.stderr.strip(), verified.stdout.strip()),
                (0, "", ""), "systemd-analyze verify of the installed unit")

        if systemd_runs():
            run(["systemctl", "stop", "uninstall-stats.service"], timeout=60)
        # As systemd's StateDirectory= makes it for the service (where systemd runs, the
        # service has made it already).
        STATE.mkdir(mode=0o700, exist_ok=True)
        self.server = InstalledServer(unit.read_text())
        status, body = self.server.get(REPORT)
        self.assertEqual((status, body), (200, b"OK\r\n"), "\n".join(self.server.log))
        self.assertEqual(self.server.stop(), 0, "\n".join(self.server.log))
        self.server = None
        report = [("Velmora_Studio", "Too expensive", "Windows XP")]
        self.assertEqual(stored_reports(), report)

        removed = dpkg("-r", PACKAGE)
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        self.assertEqual(package_status(), "deinstall ok config-files")
        self.assertEqual(left_over([BINARY, unit]), [], "dpkg -r left the program")
        self.assertEqual(stored_reports(), report, "dpkg -r lost the maker's reports")
        self.assertTrue(TOKEN.is_file(), "dpkg -r deleted the token")

        purged = dpkg("--purge", PACKAGE)
        self.assertEqual(purged.returncode, 0, purged.stdout + purged.stderr)
        self.assertEqual(package_status(), "")
        self.assertEqual(left_over([STATE, PRIVATE_STATE, CONFIG]), [],
                         "dpkg --purge left the database or the token")
        self.assertEqual(left_over(path for path in files if not path.is_dir() or
                                   "uninstall-stats" in path.name), [],
                         "dpkg --purge left files of the package")
        traces = [str(path) for root in ("/etc/systemd/system",
                                         "/var/lib/systemd/deb-systemd-helper-enabled",
                                         "/var/lib/systemd/deb-systemd-user-helper-enabled")
                  for path in pathlib.Path(root).rglob("*uninstall-stats*")
                  if pathlib.Path(root).is_dir()]
        traces += [str(path) for path in pathlib.Path("/var/lib/dpkg/info").glob(f"{PACKAGE}.*")]
        self.assertEqual(traces, [], "dpkg --purge left the package's traces")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PACKAGE_DIRECTORY = pathlib.Path(sys.argv.pop(1))
    unittest.main(verbosity=2)
