"""Tests of the local statistics endpoint, as a real process on a loopback port."""

import json
import os
import re
import select
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ENDPOINT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stats_endpoint.py")


def exchange(port, request, timeout=5.0):
    """Sends raw request bytes, returns everything up to the end of one reply."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as connection:
        connection.sendall(request)
        data = b""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            head, separator, body = data.partition(b"\r\n\r\n")
            if separator:
                length = re.search(rb"Content-Length: (\d+)", head)
                if length and len(body) >= int(length.group(1)):
                    return data
            chunk = connection.recv(4096)
            if not chunk:
                return data
            data += chunk
        raise AssertionError("no complete reply within %s s: %r" % (timeout, data))


def read_line(stream, timeout=5.0):
    """One line of a child's output, waiting at most timeout seconds for it. The stream is
    unbuffered, so nothing that select cannot see waits in a buffer of ours."""
    ready, _, _ = select.select([stream], [], [], timeout)
    if not ready:
        raise AssertionError("the endpoint printed no line within %s s" % timeout)
    return stream.readline().decode("utf-8", "replace")


class Endpoint:
    def __init__(self, port=0):
        self.folder = tempfile.TemporaryDirectory()
        self.log = os.path.join(self.folder.name, "reports.jsonl")
        self.process = subprocess.Popen(
            [sys.executable, ENDPOINT, "--port", str(port), "--log", self.log],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
        try:
            line = read_line(self.process.stdout)
        except AssertionError:
            line = ""
        match = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", line)
        if not match:
            self.process.kill()
            self.process.wait(timeout=5)
            problem = self.process.stderr.read().decode("utf-8", "replace")
            self.stop()
            raise AssertionError("endpoint did not start: %r %r" % (line, problem))
        self.port = int(match.group(1))

    def reports(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as log:
            return [json.loads(line) for line in log]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=5)
        for stream in (self.process.stdout, self.process.stderr):
            stream.close()
        self.folder.cleanup()


def get(path):
    return ("GET %s HTTP/1.1\r\nUser-Agent: KOL-HTTP\r\nHost: 127.0.0.1\r\n\r\n" % path).encode("latin-1")


class StatsEndpointTest(unittest.TestCase):
    def setUp(self):
        self.endpoint = Endpoint()

    def tearDown(self):
        self.endpoint.stop()

    def test_confirms_and_records_a_report(self):
        reply = exchange(self.endpoint.port, get(
            "/stat/uninstall.php?prj=Demo+Tool+2&reason=Other%3a+too+slow%2c+sorry&os=Windows+XP"))
        self.assertTrue(reply.startswith(b"HTTP/1.1 200 OK\r\n"), reply)
        self.assertTrue(reply.endswith(b"\r\n\r\nOK\r\n"), reply)
        self.assertNotIn(b"Connection: close", reply)
        reports = self.endpoint.reports()
        self.assertEqual(len(reports), 1)
        self.assertEqual((reports[0]["prj"], reports[0]["reason"], reports[0]["os"]),
                         ("Demo Tool 2", "Other: too slow, sorry", "Windows XP"))
        self.assertEqual(reports[0]["user_agent"], "KOL-HTTP")
        printed = read_line(self.endpoint.process.stdout)
        self.assertIn("prj='Demo Tool 2' reason='Other: too slow, sorry' os='Windows XP'", printed)

    def test_decodes_every_escape_the_program_writes(self):
        cases = [
            ("prj=&reason=Other%3a+&os=Unknown", ("", "Other: ", "Unknown")),
            ("prj=A%26B&reason=x%3dy%25&os=Windows+95+OSR+2", ("A&B", "x=y%", "Windows 95 OSR 2")),
            ("prj=(x)!*@$'&reason=a%09b&os=%7e", ("(x)!*@$'", "a\tb", "~")),
            ("prj=caf%e9&reason=Unstable&os=Windows+ME", ("caf\u00e9", "Unstable", "Windows ME")),
        ]
        for query, expected in cases:
            reply = exchange(self.endpoint.port, get("/stat/uninstall.php?" + query))
            self.assertTrue(reply.endswith(b"\r\n\r\nOK\r\n"), (query, reply))
        got = [(r["prj"], r["reason"], r["os"]) for r in self.endpoint.reports()]
        self.assertEqual(got, [expected for _, expected in cases])

    def test_rejects_other_paths_and_malformed_queries(self):
        cases = [
            ("/", b"404"),
            ("/stat/uninstall.php.bak?prj=a&reason=b&os=c", b"404"),
            ("/stat/other.php?prj=a&reason=b&os=c", b"404"),
            ("/stat/uninstall.php", b"400"),
            ("/stat/uninstall.php?prj=a&reason=b", b"400"),
            ("/stat/uninstall.php?prj=a&reason=b&os=c&os=d", b"400"),
            ("/stat/uninstall.php?prj=a&reason=b&os=c&x=1", b"400"),
            ("/stat/uninstall.php?prj=a&reason=%zz&os=c", b"400"),
            ("/stat/uninstall.php?prj=a&reason=b%&os=c", b"400"),
            ("/stat/uninstall.php?prj&reason=b&os=c", b"400"),
        ]
        for path, status in cases:
            reply = exchange(self.endpoint.port, get(path))
            self.assertTrue(reply.startswith(b"HTTP/1.1 " + status), (path, reply))
        self.assertEqual(self.endpoint.reports(), [])

    def test_survives_garbage_and_answers_afterwards(self):
        for garbage in (b"\x00\xff\r\n\r\n", b"GET\r\n\r\n", b"NONSENSE / HTTP/1.1\r\n\r\n"):
            try:
                exchange(self.endpoint.port, garbage)
            except (ConnectionError, socket.timeout):
                pass
        with socket.create_connection(("127.0.0.1", self.endpoint.port), timeout=5):
            pass  # a connection closed without a request
        reply = exchange(self.endpoint.port, get("/stat/uninstall.php?prj=a&reason=b&os=c"))
        self.assertTrue(reply.endswith(b"OK\r\n"), reply)
        self.assertIsNone(self.endpoint.process.poll())

    def test_says_so_when_its_port_is_taken(self):
        second = subprocess.run(
            [sys.executable, ENDPOINT, "--port", str(self.endpoint.port), "--log", os.devnull],
            capture_output=True, text=True, timeout=20)
        self.assertEqual(second.returncode, 2)
        self.assertIn("port %d on 127.0.0.1 is taken" % self.endpoint.port, second.stderr)


if __name__ == "__main__":
    unittest.main()
