#!/usr/bin/env python3
"""The shipped Prometheus example, server/deploy/prometheus/, with Debian's prometheus and promtool:
the alert rules and the scrape config checked by promtool, and one real scrape of a real server's
/metrics with the scraper's own token, read back through Prometheus' HTTP API. All on loopback.

    prometheus_test.py UNINSTALL_STATS_BINARY [unittest arguments]

The scrape config is used as shipped but for its target, interval, token file and rules path,
each changed by replacing an exact line that must be there (fronts.shipped).
"""

import http.client
import json
import pathlib
import secrets
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

import fronts

BINARY = None
RULES = fronts.DEPLOY / "prometheus" / "uninstall-stats-alerts.yml"
SCRAPE_WAIT = 60.0  # seconds: prometheus' start, one scrape at a 1 s interval, the query


def get(port, target, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=fronts.WAIT)
    try:
        connection.request("GET", target, headers=headers or {})
        response = connection.getresponse()
        return response.status, response.read().decode()
    finally:
        connection.close()


class PrometheusTest(unittest.TestCase):
    def setUp(self):
        self.directory = pathlib.Path(tempfile.mkdtemp(prefix="prometheus-"))
        self.addCleanup(shutil.rmtree, self.directory, ignore_errors=True)
        self.token = secrets.token_urlsafe(32)
        self.token_file = self.directory / "metrics-token"
        self.token_file.write_text(self.token + "\n")
        self.token_file.chmod(0o600)

    def config(self, target_port):
        """The shipped scrape config, pointed at the test's server, token file and rules."""
        text = fronts.shipped("prometheus/prometheus.yml", [
            ("scrape_interval: 30s", "scrape_interval: 1s", 1),
            ("evaluation_interval: 30s", "evaluation_interval: 1s", 1),
            ("- uninstall-stats-alerts.yml", f"- {RULES}", 1),
            ("credentials_file: /etc/prometheus/uninstall-stats-metrics-token",
             f"credentials_file: {self.token_file}", 1),
            ("- targets: ['127.0.0.1:8080']", f"- targets: ['127.0.0.1:{target_port}']", 1),
        ])
        path = self.directory / "prometheus.yml"
        path.write_text(text)
        return path

    def test_promtool_takes_the_rules_and_the_config(self):
        rules = subprocess.run(["promtool", "check", "rules", str(RULES)],
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(rules.returncode, 0, rules.stdout + rules.stderr)
        self.assertIn("SUCCESS: 3 rules found", rules.stdout)
        config = subprocess.run(["promtool", "check", "config", str(self.config(8080))],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(config.returncode, 0, config.stdout + config.stderr)

    def test_one_scrape_reads_the_reports_stored(self):
        server = fronts.StatsServer(BINARY, self.directory,
                                    ["--metrics-token-file", str(self.token_file)])
        self.addCleanup(server.stop)
        # Without the token /metrics is closed (no dashboard is set up here at all).
        status, _ = get(server.port, "/metrics")
        self.assertEqual(status, 404, server.log())
        for n in range(3):
            status, body = get(server.port, f"/stat/uninstall.php?prj=Scraped{n}&reason=1&os=Windows%20XP")
            self.assertEqual((status, body.strip()), (200, "OK"), server.log())
        status, body = get(server.port, "/metrics", {"Authorization": f"Bearer {self.token}"})
        self.assertEqual(status, 200, server.log())
        self.assertIn("uninstall_stats_reports_stored_total 3\n", body)
        # The scraper's token opens nothing else.
        status, _ = get(server.port, "/api/summary", {"Authorization": f"Bearer {self.token}"})
        self.assertEqual(status, 404)

        # The SQLite store under the default --min-free-disk tells the room and the floor that the
        # disk-floor alert compares.
        self.assertRegex(body, r"(?m)^uninstall_stats_disk_free_bytes [0-9]")
        self.assertRegex(body, r"(?m)^uninstall_stats_disk_floor_bytes [0-9]")

        web_port = fronts.free_port()
        log = open(self.directory / "prometheus.log", "w")
        self.addCleanup(log.close)
        prometheus = subprocess.Popen(
            ["prometheus", f"--config.file={self.config(server.port)}",
             f"--storage.tsdb.path={self.directory / 'data'}",
             f"--web.listen-address=127.0.0.1:{web_port}"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=log)
        self.addCleanup(fronts.stop, prometheus, "prometheus")
        fronts.wait_for_port(web_port, prometheus, "prometheus")

        query = "/api/v1/query?" + urllib.parse.urlencode(
            {"query": 'uninstall_stats_reports_stored_total{job="uninstall-stats"}'})
        deadline = time.monotonic() + SCRAPE_WAIT
        values = []
        while time.monotonic() < deadline:
            status, body = get(web_port, query)
            if status == 200:
                values = [sample["value"][1] for sample in json.loads(body)["data"]["result"]]
                if values:
                    break
            time.sleep(0.5)
        self.assertEqual(values, ["3"], "no scrape within the wait; prometheus' log:\n"
                         + (self.directory / "prometheus.log").read_text())
        status, body = get(web_port, "/api/v1/targets")
        targets = json.loads(body)["data"]["activeTargets"]
        self.assertEqual([(t["health"], t["lastError"]) for t in targets], [("up", "")])
        status, body = get(web_port, "/api/v1/rules")
        names = sorted(rule["name"] for group in json.loads(body)["data"]["groups"]
                       for rule in group["rules"])
        self.assertEqual(names, ["UninstallStatsAnswers503", "UninstallStatsDiskFloorReached",
                                 "UninstallStatsNoReports"])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
