"""The shipped fronts (server/deploy/nginx-uninstall-stats.conf, server/deploy/Caddyfile) run for real in front
of a real uninstall-stats, all on loopback, for fronts_test.py.

Each front's file is used as shipped, with only its ports, host name and certificate changed; every
change is made by replacing an exact line that must be there, so a changed file makes the test
fail with a message instead of testing something else. Every wait is bounded.
"""

import http.client
import http.server
import os
import pathlib
import re
import signal
import socket
import ssl
import subprocess
import threading
import time

DEPLOY = pathlib.Path(__file__).resolve().parents[2] / "deploy"
HOST_NAME = "stats.test"
WAIT = 30.0  # seconds: a process start, a port to open, one exchange


def free_port():
    """A loopback port that nothing listens on now (the kernel picks it)."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for_port(port, process, what):
    """Waits until 127.0.0.1:port accepts; fails when the process ends or the wait runs out."""
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise AssertionError(
                f"{what} ended with {process.returncode} before it listened on {port}")
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise AssertionError(f"{what} did not listen on {port} within {WAIT:.0f} s")


def shipped(name, edits):
    """The text of server/deploy/NAME with each of its (old, new, count) edits made: every whole line
    `old` (its indentation kept) becomes `new`, and there must be exactly `count` of them."""
    text = (DEPLOY / name).read_text()
    for old, new, count in edits:
        pattern = re.compile(r"^([ \t]*)" + re.escape(old) + r"$", re.MULTILINE)
        found = len(pattern.findall(text))
        if found != count:
            raise AssertionError(f"server/deploy/{name}: expected {count} line(s) '{old}', found {found}")
        text = pattern.sub(lambda m: "\n".join(m.group(1) + line for line in new.split("\n")), text)
    return text


def stop(process, what):
    """SIGTERM, a bounded wait, then SIGKILL; only this process."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=WAIT)
            raise AssertionError(f"{what} did not stop within {WAIT:.0f} s of SIGTERM")


class StatsServer:
    """uninstall-stats serve on 127.0.0.1, a port of its choosing, a SQLite file in `directory`."""

    def __init__(self, binary, directory, args):
        self.log_lines = []
        command = [binary, "serve", "--listen", "127.0.0.1:0",
                   "--database", f"sqlite:{directory}/reports.db", *args]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True)
        listening = threading.Event()
        self.port = None

        def read_log():
            for line in self.process.stderr:
                self.log_lines.append(line.rstrip("\n"))
                found = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
                if found and self.port is None:
                    self.port = int(found.group(1))
                    listening.set()
            listening.set()

        self.reader = threading.Thread(target=read_log, daemon=True)
        self.reader.start()
        if not listening.wait(WAIT) or self.port is None:
            self.stop()
            raise AssertionError("uninstall-stats did not start listening: "
                                 + " ".join(command) + "\n" + self.log())

    def log(self):
        return "\n".join(self.log_lines)

    def stop(self):
        stop(self.process, "uninstall-stats")
        self.reader.join(WAIT)
        self.process.stderr.close()


class HeaderRecorder:
    """A stand-in upstream on 127.0.0.1 that answers every request "OK" and keeps the headers each
    request arrived with, to see what a front forwards."""

    def __init__(self):
        self.requests = []
        recorder = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                recorder.requests.append((self.path, dict(self.headers.items())))
                self.send_response(200)
                self.send_header("Content-Length", "4")
                self.end_headers()
                self.wfile.write(b"OK\r\n")

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def log(self):
        return "\n".join(f"{path[:80]} {headers}" for path, headers in self.requests)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(WAIT)


class NginxFront:
    """Debian's nginx with the shipped file included in its http block, the way Debian's
    nginx.conf includes conf.d/, beside a default site like Debian's own (which is what reads the
    request line of every request on port 80)."""

    name = "nginx"

    def __init__(self, directory, upstream_port):
        self.http_port, self.https_port = free_port(), free_port()
        self.ca_file = directory / "front.pem"
        key = directory / "front.key"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", f"/CN={HOST_NAME}", "-addext", f"subjectAltName=DNS:{HOST_NAME}",
                        "-keyout", str(key), "-out", str(self.ca_file)],
                       check=True, capture_output=True, timeout=WAIT)
        http, https = self.http_port, self.https_port
        site = shipped("nginx-uninstall-stats.conf", [
            # (line as shipped, line in the test, times the line is shipped)
            ("server 127.0.0.1:8080;", f"server 127.0.0.1:{upstream_port};", 1),
            ("listen 80;", f"listen 127.0.0.1:{http};", 1),
            ("listen [::]:80;", f"listen [::1]:{http};", 1),
            ("listen 443 ssl http2;", f"listen 127.0.0.1:{https} ssl http2;", 1),
            ("listen [::]:443 ssl http2;", f"listen [::1]:{https} ssl http2;", 1),
            ("server_name stats.example.com;", f"server_name {HOST_NAME};", 2),
            ("ssl_certificate /etc/ssl/certs/stats.example.com.pem;",
             f"ssl_certificate {self.ca_file};", 1),
            ("ssl_certificate_key /etc/ssl/private/stats.example.com.key;",
             f"ssl_certificate_key {key};", 1),
        ])
        (directory / "uninstall-stats.conf").write_text(site)
        (directory / "nginx.conf").write_text(f"""
pid {directory}/nginx.pid;
error_log {directory}/error.log;
worker_processes 2;
events {{ worker_connections 256; }}
http {{
  access_log off;
  server {{
    listen 127.0.0.1:{self.http_port} default_server;
    listen [::1]:{self.http_port} default_server;
    server_name _;
    return 404;
  }}
  include {directory}/uninstall-stats.conf;
}}
""")
        # The workers run as nginx's unprivileged user and keep their temporary files here.
        os.chmod(directory, 0o755)
        self.error_log = directory / "error.log"
        self.output = directory / "nginx.out"  # what nginx says before its error log is open
        with open(self.output, "w") as output:
            self.process = subprocess.Popen(
                ["nginx", "-p", str(directory), "-c", str(directory / "nginx.conf"),
                 "-e", str(self.error_log), "-g", "daemon off;"],
                stdin=subprocess.DEVNULL, stdout=output, stderr=output)
        try:
            wait_for_port(self.http_port, self.process, "nginx")
            wait_for_port(self.https_port, self.process, "nginx")
        except AssertionError as failure:
            self.stop()
            raise AssertionError(f"{failure}\n{self.log()}") from None

    def log(self):
        return "".join(path.read_text() for path in (self.output, self.error_log) if path.exists())

    def stop(self):
        stop(self.process, "nginx")


class CaddyFront:
    """Debian's caddy with the shipped Caddyfile; the global options before it keep Caddy's state
    in the test's folder, its admin API off, its root certificate out of the system's trust
    store, and its listeners on loopback."""

    name = "caddy"

    def __init__(self, directory, upstream_port):
        self.http_port, self.https_port = free_port(), free_port()
        upstream = f"reverse_proxy 127.0.0.1:{upstream_port}"
        site = shipped("Caddyfile", [
            ("reverse_proxy 127.0.0.1:8080", upstream, 1),
            ("reverse_proxy 127.0.0.1:8080 {", upstream + " {", 1),
            ("http://stats.example.com {", f"http://{HOST_NAME}:{self.http_port} {{", 1),
            ("stats.example.com {", f"{HOST_NAME}:{self.https_port} {{\n\ttls internal", 1),
        ])
        storage = directory / "storage"
        config = directory / "Caddyfile"
        config.write_text(f"""{{
	admin off
	storage file_system {storage}
	http_port {self.http_port}
	https_port {self.https_port}
	default_bind 127.0.0.1 [::1]
	skip_install_trust
}}

{site}""")
        self.ca_file = storage / "pki" / "authorities" / "local" / "root.crt"
        environment = dict(os.environ, HOME=str(directory), XDG_DATA_HOME=str(directory / "data"),
                           XDG_CONFIG_HOME=str(directory / "config"))
        self.log_file = directory / "caddy.log"
        with open(self.log_file, "w") as log:
            self.process = subprocess.Popen(
                ["caddy", "run", "--config", str(config), "--adapter", "caddyfile"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, env=environment)
        try:
            wait_for_port(self.http_port, self.process, "caddy")
            wait_for_port(self.https_port, self.process, "caddy")
            # The internal CA and the site's certificate are made after the listeners open.
            deadline = time.monotonic() + WAIT
            while not self.ca_file.exists() or self._handshake_fails():
                if time.monotonic() > deadline:
                    raise AssertionError(f"caddy served no certificate within {WAIT:.0f} s")
                time.sleep(0.1)
        except AssertionError as failure:
            self.stop()
            raise AssertionError(f"{failure}\n{self.log()}") from None

    def _handshake_fails(self):
        try:
            Client(self, "127.0.0.1", tls=True).connect_only()
            return False
        except (OSError, ssl.SSLError):
            return True

    def log(self):
        return self.log_file.read_text()

    def stop(self):
        stop(self.process, "caddy")


class Response:
    def __init__(self, status, headers, body):
        self.status, self.headers, self.body = status, headers, body

    def header(self, name):
        return ", ".join(value for key, value in self.headers if key.lower() == name.lower())

    def __repr__(self):
        return f"{self.status} {self.headers} {self.body[:200]!r}"


class Client:
    """HTTP/1.1 to one front from one loopback source address (the client socket is bound to it,
    so the front sees that address; "::1" reaches the front's IPv6 listener), over TLS to the front's HTTPS port when `tls` is set, with
    the test's host name as SNI and Host, and the front's certificate as the only trusted one.
    One connection, kept alive between requests."""

    def __init__(self, front, source, tls=False):
        self.front, self.source, self.tls = front, source, tls
        self.port = front.https_port if tls else front.http_port
        self.connection = None

    def _socket(self):
        address = "::1" if ":" in self.source else "127.0.0.1"
        raw = socket.create_connection((address, self.port), timeout=WAIT,
                                       source_address=(self.source, 0))
        if not self.tls:
            return raw
        context = ssl.create_default_context(cafile=str(self.front.ca_file))
        return context.wrap_socket(raw, server_hostname=HOST_NAME)

    def connect_only(self):
        self._socket().close()

    def request(self, target, headers=None):
        if self.connection is None:
            self.connection = http.client.HTTPConnection(HOST_NAME, self.port, timeout=WAIT)
            self.connection.sock = self._socket()
        host = HOST_NAME if self.port in (80, 443) else f"{HOST_NAME}:{self.port}"
        self.connection.request("GET", target, headers={"Host": host, **(headers or {})})
        reply = self.connection.getresponse()
        body = reply.read()
        if reply.will_close:
            self.close()
        return Response(reply.status, reply.getheaders(), body)

    def close(self):
        if self.connection is not None:
            self.connection.close()
            self.connection = None
