#!/usr/bin/env python3
"""scripts/install-packages while another apt or dpkg holds the package system's lock:

    install_packages_test.py [unittest arguments]

The script runs for real, as root, asked for a package that is not installed; only apt-get is a
stand-in, first on PATH, that answers as Debian 12's apt-get does while another process holds
/var/lib/dpkg/lock-frontend, for as many calls as the test says, and records its calls. No real
lock is taken: other runs on the machine may be installing packages meanwhile. Skipped (and says
why) when not run as root, since the script would go through sudo, which resets PATH.
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[3] / "scripts" / "install-packages"
PACKAGE = "uninstall-stats-test-no-such-package"
LOCKED = ("E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)\n"
          "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another "
          "process using it?\n")

FAKE_APT_GET = """#!/bin/sh
# Locked for the first $LOCKED_CALLS calls (-1: always); then an update succeeds, and an install
# too when $ANSWER is ok.
calls=$(cat "$STATE/calls" 2>/dev/null || echo 0)
echo $((calls + 1)) >"$STATE/calls"
echo "$*" >>"$STATE/log"
if [ "$LOCKED_CALLS" -lt 0 ] || [ "$calls" -lt "$LOCKED_CALLS" ]; then
  printf '%s' "$LOCKED_TEXT" >&2
  exit 100
fi
case $1:$ANSWER in
  update:* | *:ok) exit 0 ;;
  *) echo "E: Unable to locate package $PACKAGE" >&2; exit 100 ;;
esac
"""


@unittest.skipUnless(os.geteuid() == 0, "install-packages goes through sudo when not root")
class InstallPackagesTest(unittest.TestCase):
    def run_script(self, locked_calls, answer, wait_seconds):
        with tempfile.TemporaryDirectory() as directory:
            state = pathlib.Path(directory)
            fake = state / "bin" / "apt-get"
            fake.parent.mkdir()
            fake.write_text(FAKE_APT_GET)
            fake.chmod(0o755)
            environment = dict(os.environ, PATH=f"{fake.parent}:{os.environ['PATH']}",
                               STATE=str(state), LOCKED_CALLS=str(locked_calls), ANSWER=answer,
                               LOCKED_TEXT=LOCKED, PACKAGE=PACKAGE,
                               INSTALL_PACKAGES_LOCK_WAIT=str(wait_seconds))
            started = time.monotonic()
            result = subprocess.run([str(SCRIPT), PACKAGE], env=environment, capture_output=True,
                                    text=True, timeout=wait_seconds + 60)
            elapsed = time.monotonic() - started
            log = (state / "log").read_text().splitlines() if (state / "log").exists() else []
            return result, log, elapsed

    def test_waits_for_the_lock_and_then_installs(self):
        result, log, _ = self.run_script(locked_calls=2, answer="ok", wait_seconds=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        # update twice refused, then update and install.
        self.assertEqual(log[:3], ["update -qq"] * 3, log)
        self.assertEqual(log[3:], [f"install -y -qq --no-install-recommends {PACKAGE}"], log)
        self.assertEqual(result.stderr.count("waiting for it, at most 60 s"), 1, result.stderr)
        self.assertIn("held by process 4242 (apt-get)", result.stderr)

    def test_gives_up_when_the_wait_is_over(self):
        result, log, elapsed = self.run_script(locked_calls=-1, answer="ok", wait_seconds=3)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("gave up after waiting 3 s", result.stderr)
        self.assertIn("Could not get lock", result.stderr)
        self.assertGreaterEqual(elapsed, 3)
        self.assertTrue(all(line == "update -qq" for line in log), log)

    def test_another_failure_is_not_waited_for(self):
        result, log, _ = self.run_script(locked_calls=0, answer="missing", wait_seconds=60)
        self.assertNotEqual(result.returncode, 0)
        self.assertNotIn("waiting", result.stderr)
        self.assertIn(f"Unable to locate package {PACKAGE}", result.stderr)
        self.assertEqual(log, ["update -qq", f"install -y -qq --no-install-recommends {PACKAGE}"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv)
