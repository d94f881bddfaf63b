#!/usr/bin/env python3
"""The shipped systemd unit, server/deploy/uninstall-stats.service, checked offline with Debian's
systemd-analyze (systemd need not be running):

    unit_test.py UNINSTALL_STATS_BINARY [unittest arguments]

verify needs the command of ExecStart= to exist, so it reads a copy of the unit in which only the
binary's path is changed to the built one; everything else reads the shipped file itself.
"""

import pathlib
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

UNIT = pathlib.Path(__file__).resolve().parents[2] / "deploy" / "uninstall-stats.service"
INSTALLED_BINARY = "/usr/local/bin/uninstall-stats"
HIGHEST_EXPOSURE = 2.0  # systemd-analyze's scale: 0 (safe) to 10 (unsafe)
BINARY = None


def exec_start():
    """The words of the unit's one ExecStart= line."""
    lines = [line for line in UNIT.read_text().splitlines() if line.startswith("ExecStart=")]
    if len(lines) != 1:
        raise AssertionError(f"{UNIT}: expected one ExecStart= line, found {len(lines)}")
    return shlex.split(lines[0][len("ExecStart="):])


def run(command):
    return subprocess.run(command, capture_output=True, text=True, timeout=60)


class UnitTest(unittest.TestCase):
    def test_verify_finds_nothing(self):
        """systemd-analyze verify: no error and no warning (an unknown key is only a warning)."""
        words = exec_start()
        self.assertEqual(words[0], INSTALLED_BINARY)
        with tempfile.TemporaryDirectory() as directory:
            copy = pathlib.Path(directory) / UNIT.name
            copy.write_text(UNIT.read_text().replace(f"ExecStart={INSTALLED_BINARY} ",
                                                     f"ExecStart={BINARY} ", 1))
            result = run(["systemd-analyze", "verify", str(copy)])
        self.assertEqual((result.returncode, result.stderr.strip(), result.stdout.strip()),
                         (0, "", ""))

    def test_security_rating(self):
        result = run(["systemd-analyze", "security", "--offline=yes", "--no-pager", str(UNIT)])
        found = re.search(r"Overall exposure level for \S+: (\d+\.\d)", result.stdout)
        self.assertIsNotNone(found, result.stdout + result.stderr)
        exposure = float(found.group(1))
        unmet = "\n".join(line for line in result.stdout.splitlines() if line.startswith("✗"))
        self.assertLessEqual(exposure, HIGHEST_EXPOSURE, f"exposure {exposure}; not met:\n{unmet}")
        print(f"exposure {exposure} (at most {HIGHEST_EXPOSURE})", file=sys.stderr)

    def test_server_knows_every_flag(self):
        """Every flag of ExecStart= is one that `serve` takes."""
        help_text = run([BINARY, "serve", "--help"]).stdout
        words = exec_start()
        self.assertEqual(words[1], "serve")
        for flag in dict.fromkeys(word for word in words if word.startswith("--")):
            with self.subTest(flag=flag):
                self.assertTrue(re.search(rf"(?m)^\s*{re.escape(flag)}\b", help_text),
                                f"`uninstall-stats serve --help` names no {flag}")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
