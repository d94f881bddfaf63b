#!/usr/bin/env python3
"""The shipped fronts in front of the real server: Debian's nginx with
server/deploy/nginx-uninstall-stats.conf and Debian's caddy with server/deploy/Caddyfile, each as shipped but
for ports, host name and certificate, all on loopback.

    fronts_test.py UNINSTALL_STATS_BINARY [unittest arguments, e.g. NginxFrontTest.test_long_report]

Clients come from two loopback addresses, 127.0.0.2 and 127.0.0.3 (their sockets are bound to
them), so that the front sees two clients, as it would on the internet.
"""

import json
import pathlib
import secrets
import shutil
import sys
import tempfile
import unittest

import fronts
from fronts import Client

BINARY = None
CLIENT_A, CLIENT_B = "127.0.0.2", "127.0.0.3"

# The longest report the program can send: a product code of the length its command line allows
# (about 260 bytes), "Other: " and what the edit box takes (32,767 characters; here "あ", two bytes
# in code page 932), an OS name it knows; each byte escaped as three. About 198,000 bytes of
# request line.
LONG_TEXT = "あ" * 32767
LONG_REPORT = ("/stat/uninstall.php?prj=" + ("LongProduct" * 24)[:260]
               + "&reason=Other%3A%20" + "".join(f"%{b:02X}" for b in LONG_TEXT.encode("cp932"))
               + "&os=Windows%2095%20OSR%202")
SHORT_REPORT = "/stat/uninstall.php?prj=Example&reason=3&os=Windows%20XP"
DASHBOARD_PATHS = [
    "/", "/api/summary", "/export.csv?period=all", "/export.json?period=all", "/metrics"]


class FrontChecks:
    """The checks, the same for each front; a subclass names the front."""

    Front = None

    def setUp(self):
        self.directory = pathlib.Path(tempfile.mkdtemp(prefix=f"front-{self.Front.name}-"))
        self.addCleanup(shutil.rmtree, self.directory, ignore_errors=True)
        self.token = secrets.token_urlsafe(32)
        self.token_file = self.directory / "dashboard-token"
        self.token_file.write_text(self.token + "\n")
        self.token_file.chmod(0o600)

    def start(self, *server_args):
        """The server with these flags, then the front in front of it; both stopped at the end."""
        self.server = fronts.StatsServer(BINARY, self.directory, list(server_args))
        self.addCleanup(self.server.stop)
        self.start_front()

    def start_recorder(self):
        """A stand-in upstream that records what the front forwards, then the front before it."""
        self.server = fronts.HeaderRecorder()
        self.addCleanup(self.server.stop)
        self.start_front()

    def start_front(self):
        front_directory = self.directory / self.Front.name
        front_directory.mkdir()
        self.front = self.Front(front_directory, self.server.port)
        self.addCleanup(self.front.stop)

    def client(self, source, tls=False):
        client = Client(self.front, source, tls)
        self.addCleanup(client.close)
        return client

    def bearer(self, token):
        return {"Authorization": f"Bearer {token}"}

    def explain(self, what):
        return (f"{what}\n--- server log:\n{self.server.log()}"
                f"\n--- {self.Front.name} log:\n{self.front.log()}")

    def test_long_report(self):
        """The longest report is confirmed, on a connection that stays open, and stored whole."""
        self.assertGreater(len(LONG_REPORT), 196_000)
        self.start("--code-page", "CP932", "--dashboard-token-file", str(self.token_file))
        client = self.client(CLIENT_A)
        reply = client.request(LONG_REPORT)
        self.assertEqual(reply.status, 200, self.explain(f"long report: {reply!r}"))
        self.assertEqual(reply.body, b"OK\r\n")
        self.assertNotIn("close", reply.header("Connection").lower(), reply.headers)
        self.assertIsNotNone(client.connection, "the front closed the connection after the report")
        again = client.request(SHORT_REPORT)
        self.assertEqual((again.status, again.body), (200, b"OK\r\n"),
                         "a second report on the same connection")
        export = self.client(CLIENT_A, tls=True).request("/export.json?period=all",
                                                         self.bearer(self.token))
        self.assertEqual(export.status, 200, self.explain(f"export: {export!r}"))
        typed = [json.loads(line)["typed_text"] for line in export.body.decode().splitlines()]
        self.assertIn(LONG_TEXT, typed, "the long typed text did not arrive whole")

    def test_forwarded_for_is_the_client_address(self):
        """Both sites forward X-Forwarded-For as the address the front saw, whatever the client
        sent."""
        self.start_recorder()
        for source in [CLIENT_B, "::1"]:
            for tls, path in [(False, SHORT_REPORT), (True, "/api/summary")]:
                for sent in [None, "198.51.100.7", "198.51.100.7, 127.0.0.3"]:
                    with self.subTest(source=source, tls=tls, sent=sent):
                        before = len(self.server.requests)
                        headers = {"X-Forwarded-For": sent} if sent else {}
                        reply = self.client(source, tls).request(path, headers)
                        self.assertEqual(reply.status, 200, self.explain(repr(reply)))
                        self.assertEqual(len(self.server.requests), before + 1)
                        forwarded = {key.lower(): value
                                     for key, value in self.server.requests[-1][1].items()}
                        self.assertEqual(forwarded.get("x-forwarded-for"), source, forwarded)

    def test_dashboard_needs_the_token(self):
        """The page, API, exports and /metrics answer through the front only to the token."""
        self.start("--dashboard-token-file", str(self.token_file))
        for path in DASHBOARD_PATHS:
            with self.subTest(path=path):
                for headers, expected in [({}, 401), (self.bearer(self.token), 200)]:
                    reply = self.client(CLIENT_A, tls=True).request(path, headers)
                    self.assertEqual(reply.status, expected, self.explain(
                        f"{path} with {list(headers.values())}: {reply!r}"))
        # One wrong token only: the lockout after five has its own check.
        reply = self.client(CLIENT_A, tls=True).request("/api/summary",
                                                        self.bearer("wrong-" + self.token))
        self.assertEqual(reply.status, 401, self.explain(f"a wrong token: {reply!r}"))
        # On plain HTTP only the report path passes; the rest is sent to HTTPS.
        reply = self.client(CLIENT_A).request("/", self.bearer(self.token))
        self.assertEqual(reply.status, 301, reply)
        self.assertTrue(reply.header("Location").startswith(f"https://{fronts.HOST_NAME}"), reply)

    def test_no_token_file_no_dashboard(self):
        """Without a token file nothing but the report path and /health is served through the front.

        Behind a front every request comes from loopback, so this rests on the server's rule "no
        token, no dashboard" on every listener."""
        self.start()
        for path in DASHBOARD_PATHS:
            with self.subTest(path=path):
                reply = self.client(CLIENT_A, tls=True).request(path)
                self.assertEqual(reply.status, 404, self.explain(f"{path}: {reply!r}"))
        reply = self.client(CLIENT_A).request(SHORT_REPORT)
        self.assertEqual((reply.status, reply.body), (200, b"OK\r\n"), reply)

    def test_wrong_tokens_lock_out_only_their_client(self):
        """Five wrong tokens from client A throttle A only, whatever A writes into X-Forwarded-For.

        Rests on the server's --trusted-proxy (the client is the forwarded address), and for A's
        right token after its own wrong ones, on the throttle counting wrong tokens only."""
        self.start("--dashboard-token-file", str(self.token_file),
                   "--trusted-proxy", "127.0.0.1", "--trusted-proxy", "::1")
        for attempt in range(5):
            # A forged X-Forwarded-For each time: the front replaces it, so A stays one client.
            forged = {**self.bearer(f"wrong-{attempt}"),
                      "X-Forwarded-For": f"198.51.100.{attempt + 1}"}
            reply = self.client(CLIENT_A, tls=True).request("/api/summary", forged)
            self.assertEqual(reply.status, 401,
                             self.explain(f"wrong token {attempt + 1} from A: {reply!r}"))
        for source, headers, expected, what in [
            (CLIENT_A, self.bearer("wrong-5"), 429, "A's sixth wrong token"),
            (CLIENT_B, self.bearer(self.token), 200, "B's right token"),
            (CLIENT_B, self.bearer("wrong-b"), 401, "B's first wrong token"),
            (CLIENT_A, self.bearer(self.token), 200, "A's right token after its wrong ones"),
        ]:
            with self.subTest(what):
                reply = self.client(source, tls=True).request("/api/summary", headers)
                self.assertEqual(reply.status, expected, self.explain(f"{what}: {reply!r}"))


class NginxFrontTest(FrontChecks, unittest.TestCase):
    Front = fronts.NginxFront

    def test_rate_limit_per_client(self):
        """nginx's limit_req answers 429 to the client past it, and the next client is served.

        The shipped limit: 30 a minute, a burst of 10, per client address."""
        self.start()
        client = self.client(CLIENT_A)
        statuses = [client.request(SHORT_REPORT).status for _ in range(20)]
        self.assertEqual(statuses[:10], [200] * 10, statuses)
        self.assertIn(429, statuses, statuses)
        self.assertEqual(self.client(CLIENT_B).request(SHORT_REPORT).status, 200,
                         "the second client after the first one's 429")


class CaddyFrontTest(FrontChecks, unittest.TestCase):
    Front = fronts.CaddyFront

    def test_rate_limit_per_client(self):
        """The server's --rate-limit answers 429 to the client past it, and the next client is
        served.

        Caddy has no rate limit of its own; the server counts each client by the forwarded
        address, which rests on its --trusted-proxy."""
        self.start("--rate-limit", "5", "--trusted-proxy", "127.0.0.1", "--trusted-proxy", "::1")
        client = self.client(CLIENT_A)
        statuses = [client.request(SHORT_REPORT).status for _ in range(8)]
        self.assertEqual(statuses, [200] * 5 + [429] * 3, self.explain(str(statuses)))
        self.assertEqual(self.client(CLIENT_B).request(SHORT_REPORT).status, 200,
                         "the second client after the first one's 429")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
